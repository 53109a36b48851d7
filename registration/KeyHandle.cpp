/*
 * Replaces the held registry key: Open ends in Adopt, which starts with Close.
 */
#include "KeyHandle.h"

LONG KeyHandle::Open(HKEY parent, LPCSTR name, REGSAM access) {
  HKEY opened = nullptr;
  // The key held before is still open here, so `parent` may be that key.
  LONG rc = RegOpenKeyExA(parent, name, 0, access, &opened);
  if (rc != ERROR_SUCCESS) return rc;
  Adopt(opened);
  return ERROR_SUCCESS;
}

LONG KeyHandle::Close() {
  HKEY key = key_.release();
  if (!key) return ERROR_SUCCESS;
  return RegCloseKey(key);
}

LONG KeyHandle::Adopt(HKEY key) {
  LONG rc = Close();
  key_.reset(key);
  return rc;
}
