#include "support/ScratchKey.h"

#include <gtest/gtest.h>

LONG RemoveTreeForTest(HKEY parent, const char* name) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(parent, name, 0, KEY_READ | KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  char child[256];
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

ScratchKey::ScratchKey()
    : ScratchKey(std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
                 testing::UnitTest::GetInstance()->current_test_info()->name()) {}

ScratchKey::~ScratchKey() {
  if (key_) RegCloseKey(key_);
  RemoveTreeForTest(HKEY_CURRENT_USER, path_.c_str());
}
