// A registry key of the test's own, HKEY_CURRENT_USER\Software\ZAVAboutTests\<suite>.<test>.<pid>,
// created empty and removed with everything beneath it when the holder goes. Test programs run
// in parallel under one Wine prefix, so every test gets a key of its own name.
#pragma once

#include <string>

#include "platform/win32.h"

class ScratchKey {
 public:
  ScratchKey();  // named after the running test
  explicit ScratchKey(const std::string& name);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  HKEY key() const { return key_; }
  const std::string& path() const { return path_; }  // beneath HKEY_CURRENT_USER

 private:
  HKEY key_ = nullptr;
  std::string path_;
};

// Room for any key name the tests enumerate: 255 characters take up to 510 bytes in code page
// 932, and Wine stores names beyond the registry's limit of 255 characters too.
constexpr DWORD kTestKeyNameBytes = 1024;

// Removes a key and its subtree with the plain registry calls; the tests' own cleaner.
LONG RemoveTreeForTest(HKEY parent, const char* name);
