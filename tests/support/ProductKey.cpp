/*
 * Writes the install directory value under HKEY_LOCAL_MACHINE and removes the tree around it.
 */
#include "support/ProductKey.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "support/ScratchKey.h"

void WriteInstallDir(const std::string& directory, bool withTerminator) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Varnholt\\TEV", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The registry stores exactly this many bytes: "C:\TEV" takes 7 with its NUL and 6 without.
  DWORD bytes = static_cast<DWORD>(directory.size() + (withTerminator ? 1 : 0));
  EXPECT_EQ(RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()), bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void RemoveProductKey() { RemoveTreeForTest(HKEY_LOCAL_MACHINE, "Software\\Varnholt"); }
