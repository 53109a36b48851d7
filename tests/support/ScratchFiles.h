// A directory of files made for one test, below the build tree (or below the folder that the
// environment variable ZAV_SCRATCH_DIR names by its Windows path; natively one on drive Z:),
// removed with everything in it when the holder goes. Files are named and handed out by Windows path (drive Z:), so the same
// test reads them through the platform calls on both platforms.
#pragma once

#include <cstdint>
#include <string>

class ScratchFiles {
 public:
  // Makes an empty directory named after the running test and `suffix` (any old one is removed).
  explicit ScratchFiles(const std::string& suffix = "");
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  // The directory's Windows path, ending with a backslash.
  const std::string& directory() const { return directory_; }
  // The Windows path of `name` in the directory.
  std::string PathOf(const std::string& name) const { return directory_ + name; }
  // Writes `bytes` as the whole file `name`.
  void Write(const std::string& name, const std::string& bytes) const;
  // A file of `size` zero bytes, sparse where the file system allows it; it needs no free space.
  void WriteSized(const std::string& name, std::uint64_t size) const;
  // Gives the file the read-only attribute (natively: no one may write it), or takes it away.
  void SetReadOnly(const std::string& name, bool readOnly) const;
  // Copies an existing file (Windows path) into the directory under `name`.
  void Copy(const std::string& fromWindowsPath, const std::string& name) const;
  // The host file library's name for a Windows path: itself on Windows, the native path natively.
  static std::string HostPath(const std::string& windowsPath);
  // Makes a subdirectory.
  void MakeDirectory(const std::string& name) const;

 private:
  std::string host_;       // the directory as this program's file library names it
  std::string directory_;  // the directory's Windows path
};
