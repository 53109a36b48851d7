#include "support/HResult.h"
#include "support/TypeLibRegistration.h"

#include <gtest/gtest.h>

#include "product/Identifiers.h"
#include "support/LoadedLibrary.h"
#include "support/ScratchKey.h"

std::string TypeLibKeyName() { return "TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}"; }

WidePath ProductDllPathWide() {
  WidePath path = {};
  MultiByteToWideChar(CP_ACP, 0, ProductDllPath().c_str(), -1, path.text, MAX_PATH);
  return path;
}

RegisteredTypeLib::RegisteredTypeLib() {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLib(ProductDllPathWide().text, &library);
  EXPECT_HR(hr, S_OK) << std::hex << hr;
  if (FAILED(hr)) return;
  hr = RegisterTypeLib(library, ProductDllPathWide().text, nullptr);
  library->Release();
  EXPECT_HR(hr, S_OK) << std::hex << hr;
}

RegisteredTypeLib::~RegisteredTypeLib() {
  HRESULT hr = UnRegisterTypeLib(LIBID_ZAVABOUTLib, 1, 0, 0, kTypeLibSysKind);
  EXPECT_HR(hr, S_OK) << std::hex << hr;
}

TypeLibUnderLocale::TypeLibUnderLocale(LCID lcid) {
  char key[128];
  wsprintfA(key, "%s\\1.0\\%lx\\%s", TypeLibKeyName().c_str(), static_cast<unsigned long>(lcid), kTypeLibPlatformKey);
  HKEY handle = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
  EXPECT_EQ(rc, ERROR_SUCCESS) << key;
  if (rc != ERROR_SUCCESS) return;
  std::string path = ProductDllPath();
  RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(handle);
}

TypeLibUnderLocale::~TypeLibUnderLocale() { RemoveTreeForTest(HKEY_CLASSES_ROOT, TypeLibKeyName().c_str()); }
