#include "ValueTypes.h"

#include <new>

#include "../module/Holders.h"
#include "../module/OleAut.h"

const ValueType ValueTypeTable[3] = {
    {"S", VT_BSTR, REG_SZ},
    {"D", VT_UI4, REG_DWORD},
    {"B", VT_UI1, REG_BINARY},
};

const ValueType* ValueTypeFromLetter(LPCSTR letter) {
  for (const ValueType& type : ValueTypeTable) {
    if (lstrcmpiA(letter, type.letter) == 0) return &type;
  }
  return nullptr;
}

namespace {

// "0" to "9", "A" to "F" and "a" to "f"; every other character counts as 0.
BYTE HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<BYTE>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<BYTE>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<BYTE>(c - 'a' + 10);
  return 0;
}

HRESULT StoreNumber(HKEY key, LPCSTR valueName, LPCSTR text) {
  int units = lstrlenA(text) + 1;
  HeapArray<WCHAR> wide(new (std::nothrow) WCHAR[units]);
  if (!wide) return E_OUTOFMEMORY;
  wide.get()[0] = 0;
  if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide.get(), units)) wide.get()[0] = 0;
  ULONG number = 0;
  // The conversion's own output is not trusted on failure: a text that is no number stores 0.
  if (FAILED(oleaut::VarUI4FromStr(wide.get(), 0, 0, &number))) number = 0;
  wide.reset();
  DWORD data = number;
  RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
  return S_OK;
}

HRESULT StoreBinary(HKEY key, LPCSTR valueName, LPCSTR text) {
  int digits = lstrlenA(text);
  if (digits % 2 != 0) return E_FAIL;
  HeapArray<BYTE> bytes(new (std::nothrow) BYTE[digits / 2 + 1]);
  if (!bytes) return E_OUTOFMEMORY;
  for (int i = 0; i < digits / 2; ++i) bytes.get()[i] = 0;
  for (int i = 0; i < digits; ++i) bytes.get()[i / 2] |= static_cast<BYTE>(HexDigit(text[i]) << (i % 2 == 0 ? 4 : 0));
  RegSetValueExA(key, valueName, 0, REG_BINARY, bytes.get(), static_cast<DWORD>(digits / 2));
  return S_OK;
}

}  // namespace

HRESULT StoreValue(HKEY key, LPCSTR valueName, const ValueType& type, LPCSTR text) {
  switch (type.registryType) {
    case REG_DWORD:
      return StoreNumber(key, valueName, text);
    case REG_BINARY:
      return StoreBinary(key, valueName, text);
    default:
      RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(lstrlenA(text) + 1));
      return S_OK;
  }
}
