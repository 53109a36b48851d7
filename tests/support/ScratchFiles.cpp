#include "support/ScratchFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/LoadedLibrary.h"

namespace fs = std::filesystem;

std::string ScratchFiles::HostPath(const std::string& windowsPath) {
#ifdef _WIN32
  return windowsPath;
#else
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
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  directory_ = WindowsPath(std::string(ZAV_BINARY_DIR) + "/scratch/" + name) + "\\";
  host_ = HostPath(directory_);
  std::error_code error;
  fs::remove_all(host_, error);
  fs::create_directories(host_, error);
  EXPECT_FALSE(error) << "cannot make " << host_ << ": " << error.message();
}

ScratchFiles::~ScratchFiles() {
  std::error_code error;
  fs::remove_all(host_, error);
}

void ScratchFiles::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream file(host_ + name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << host_ + name;
}

void ScratchFiles::WriteSized(const std::string& name, std::uint64_t size) const {
  Write(name, "");
  std::error_code error;
  fs::resize_file(host_ + name, size, error);
  EXPECT_FALSE(error) << "cannot resize " << host_ + name << ": " << error.message();
}

void ScratchFiles::Copy(const std::string& fromWindowsPath, const std::string& name) const {
  std::error_code error;
  fs::copy_file(HostPath(fromWindowsPath), host_ + name, fs::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "cannot copy " << fromWindowsPath << ": " << error.message();
}

void ScratchFiles::MakeDirectory(const std::string& name) const {
  std::error_code error;
  fs::create_directories(host_ + name, error);
  EXPECT_FALSE(error) << "cannot make " << host_ + name;
}
