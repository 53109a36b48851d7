#include "KeyOperations.h"

#include "KeyHandle.h"

LONG DeleteKeyTree(HKEY parent, LPCSTR name) {
  KeyHandle key;
  LONG rc = key.Open(parent, name, KEY_READ | KEY_WRITE);
  if (rc != ERROR_SUCCESS) return rc;
  for (;;) {
    // Index 0 every time: each subkey enumerated is gone before the next enumeration.
    char subkey[kKeyNameBytes];
    DWORD size = sizeof(subkey);
    FILETIME lastWrite;
    rc = RegEnumKeyExA(key.get(), 0, subkey, &size, nullptr, nullptr, nullptr, &lastWrite);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A subkey that cannot be named (ERROR_MORE_DATA for a name beyond the registry's limit,
    // which Wine stores) cannot be removed: the key stays, and the error says so.
    if (rc != ERROR_SUCCESS) return rc;
    rc = DeleteKeyTree(key.get(), subkey);
    if (rc != ERROR_SUCCESS) return rc;
  }
  key.Close();
  return RegDeleteKeyA(parent, name);
}

BOOL HasSubkeys(HKEY key) {
  DWORD subkeys = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return FALSE;
  return subkeys > 0;
}

BOOL HasNamedValues(HKEY key) {
  DWORD values = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return FALSE;
  if (values == 0) return FALSE;
  if (values >= 2) return TRUE;
  char name[4096];
  DWORD size = sizeof(name);
  LONG rc = RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
  // A name too long for the buffer is no default value: its key must not be taken for empty.
  if (rc == ERROR_MORE_DATA) return TRUE;
  if (rc != ERROR_SUCCESS) return FALSE;
  return name[0] != '\0';
}
