// The three value types of a registry script and the storing of one value.
#pragma once

#include "../platform/win32.h"

struct ValueType {
  LPCSTR letter;         // "S", "D" or "B"
  VARTYPE variantType;   // VT_BSTR, VT_UI4, VT_UI1
  DWORD registryType;    // REG_SZ, REG_DWORD, REG_BINARY
};

extern const ValueType ValueTypeTable[3];

// The row whose letter equals the whole token (lstrcmpiA), or null when the letter is unknown.
const ValueType* ValueTypeFromLetter(LPCSTR letter);

// Writes `text` as a value of `type` under `valueName` (null: the default value). RegSetValueExA's
// result is not examined. E_FAIL for a binary text of odd length, which stores nothing;
// E_OUTOFMEMORY when the conversion buffer cannot be had. A "D" text that is not a 32-bit
// unsigned number stores 0.
HRESULT StoreValue(HKEY key, LPCSTR valueName, const ValueType& type, LPCSTR text);
