// What a registration wrote, read back as data: keys by full path (root name first, as the
// registry editor names them), each with its values in the order the registry enumerates them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct CapturedValue {
  std::wstring name;  // empty for the key's default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct CapturedKey {
  std::wstring path;  // e.g. HKEY_CLASSES_ROOT\CLSID\{...}
  std::vector<CapturedValue> values;
  bool hasSubkeys = false;
};

// Keys in the order the registry editor lists them: each key before its subkeys, sibling names
// compared without case.
typedef std::vector<CapturedKey> CapturedTree;

// The text of a REG_SZ or REG_EXPAND_SZ value without its terminating NUL; false when the data is
// not such a text (odd length, a NUL inside, or no terminator), which the formats write as bytes.
bool ValueText(const CapturedValue& value, std::wstring* text);
