// What a test may need to know about the platform it runs on.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testhooks.h"
#include "platform/win32.h"

// True in a Windows program running under Wine (ntdll exports wine_get_version).
inline bool RunningUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

// Makes `codePage` the ANSI code page where it can: natively through the layer (1252, 932 or
// 65001), on Windows only when the process runs in it already. False when it is not.
inline bool UseCodePage(UINT codePage) {
#ifdef _WIN32
  return GetACP() == codePage;
#else
  testhooks::SetCodePage(codePage);
  return true;
#endif
}

// Makes the ANSI code page 932 (Japanese, double-byte) where it can: natively through the layer,
// on Windows only by the process's locale (under Wine, LC_ALL=ja_JP.UTF-8). False when it is not.
// A run that was started for code page 932 (ZAV_EXPECT_CODE_PAGE_932 set) fails instead.
inline bool UseDoubleByteCodePage() {
#ifdef _WIN32
  if (GetACP() == 932) return true;
  if (std::getenv("ZAV_EXPECT_CODE_PAGE_932")) ADD_FAILURE() << "started for code page 932, running in " << GetACP();
  return false;
#else
  testhooks::SetCodePage(932);
  return true;
#endif
}

// `count` katakana A (U+30A2): a name of `count` characters, two bytes each in code page 932
// (0x83 0x41), three in UTF-8 (0xE3 0x82 0xA2).
inline std::string KatakanaName(int count, UINT codePage = 932) {
  const char* character = codePage == CP_UTF8 ? "\xE3\x82\xA2" : "\x83\x41";
  std::string name;
  for (int i = 0; i < count; ++i) name += character;
  return name;
}
