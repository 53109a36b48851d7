#include "support/ScratchKey.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

LONG RemoveTreeForTest(HKEY parent, const char* name) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(parent, name, 0, KEY_READ | KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  char child[kTestKeyNameBytes];
  for (;;) {
    DWORD size = sizeof(child);
    if (RegEnumKeyExA(key, 0, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (RemoveTreeForTest(key, child) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, name);
}

ScratchKey::ScratchKey(const std::string& name) : path_("Software\\ZAVAboutTests\\" + name) {
  RemoveTreeForTest(HKEY_CURRENT_USER, path_.c_str());
  DWORD disposition = 0;
  LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key_, &disposition);
  EXPECT_EQ(rc, ERROR_SUCCESS) << "cannot create scratch key " << path_;
}

namespace {

// Two programs of the suite can run the same test at once in one prefix (a program and its
// code-page-932 twin, whose skipped tests still build their fixtures), so the process id is
// part of the name.
std::string NameOfRunningTest() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(getpid());
}

}  // namespace

ScratchKey::ScratchKey() : ScratchKey(NameOfRunningTest()) {}

ScratchKey::~ScratchKey() {
  if (key_) RegCloseKey(key_);
  RemoveTreeForTest(HKEY_CURRENT_USER, path_.c_str());
}
