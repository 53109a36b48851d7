/*
 * Gives a test a directory of its own, emptied at the start and removed at the end, and puts files
 * into it. The directory is kept in two spellings: directory_ is the Windows path, host_ the one
 * that the C++ library and POSIX calls understand; on Windows they are the same. Both end in a
 * separator, so a file name is simply appended. Two objects alive in one test need different
 * suffixes, since the constructor deletes whatever it finds at its path.
 */
#include "support/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win32.h"
#include "support/LoadedLibrary.h"

#ifdef _WIN32
#include <winioctl.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::string ScratchFiles::HostPath(const std::string& windowsPath) {
#ifdef _WIN32
  return windowsPath;
#else
  // The path must begin with a drive, whose two characters are dropped: "Z:\tmp\a" becomes
  // "/tmp/a".
  std::string path = windowsPath.substr(2);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
#endif
}

ScratchFiles::ScratchFiles(const std::string& suffix) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = (test ? std::string(test->test_suite_name()) + "." + test->name() : "scratch") + suffix;
  // Parameterized tests have slashes in their names, which would become directory levels:
  // "Sizes/Files.Copy/0" turns into "Sizes_Files.Copy_0".
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const char* base = std::getenv("ZAV_SCRATCH_DIR");
  // ZAV_SCRATCH_DIR has to be a Windows path, because HostPath converts the result below. An empty
  // value counts as unset.
  directory_ = (base && *base ? std::string(base) : WindowsPath(std::string(ZAV_BINARY_DIR) + "/scratch")) + "\\" +
               name + "\\";
  host_ = HostPath(directory_);
  std::error_code error;
  // Clears what an interrupted run left behind. The next call resets `error`, so the check after
  // it reports the creation alone.
  fs::remove_all(host_, error);
  fs::create_directories(host_, error);
  EXPECT_FALSE(error) << "cannot make " << host_ << ": " << error.message();
}

ScratchFiles::~ScratchFiles() {
  std::error_code error;
  // Windows deletes no read-only file: a test that made one may have stopped before undoing it.
  for (fs::recursive_directory_iterator it(host_, error), end; !error && it != end; it.increment(error))
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
  fs::remove_all(host_, error);
}

void ScratchFiles::Write(const std::string& name, const std::string& bytes) const {
  // Binary mode stops Windows from turning "\n" into "\r\n", so the file holds exactly the given
  // bytes.
  std::ofstream file(host_ + name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << host_ + name;
}

// The end of the file is moved, nothing is written: no free space is asked for, however large the
// size (the C++ library's resize_file under Windows refuses a size beyond the drive's free space).
void ScratchFiles::WriteSized(const std::string& name, std::uint64_t size) const {
#ifdef _WIN32
  HANDLE file = CreateFileA(PathOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot make " << PathOf(name) << ": " << GetLastError();
  // A file system without sparse files refuses this; the size is set all the same.
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  // Read before CloseHandle, which may replace the last error.
  const DWORD error = GetLastError();
  CloseHandle(file);
  EXPECT_TRUE(sized) << "cannot size " << PathOf(name) << " to " << size << ": " << error;
#else
  const std::string path = host_ + name;
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0) << "cannot make " << path;
  // The file grows by a hole that reads as zeros.
  const bool sized = ftruncate(file, static_cast<off_t>(size)) == 0;
  close(file);
  EXPECT_TRUE(sized) << "cannot size " << path << " to " << size;
#endif
}

void ScratchFiles::SetReadOnly(const std::string& name, bool readOnly) const {
  // Read-only takes the write bit from everyone, while the way back returns it to the owner alone:
  // mode 0664 becomes 0444, then 0644.
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code error;
  fs::permissions(host_ + name, readOnly ? write : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, error);
  EXPECT_FALSE(error) << "cannot change " << host_ + name << ": " << error.message();
}

// The source is a full Windows path, the target a name inside the directory; an existing target is
// replaced.
void ScratchFiles::Copy(const std::string& fromWindowsPath, const std::string& name) const {
  std::error_code error;
  fs::copy_file(HostPath(fromWindowsPath), host_ + name, fs::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "cannot copy " << fromWindowsPath << ": " << error.message();
}

// Missing levels in between are made as well, and a directory that already exists is no error.
// `name` is not converted, so nested levels are written with "/".
void ScratchFiles::MakeDirectory(const std::string& name) const {
  std::error_code error;
  fs::create_directories(host_ + name, error);
  EXPECT_FALSE(error) << "cannot make " << host_ + name;
}
