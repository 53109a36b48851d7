// The holder of at most one open registry key, closed when it is replaced or the holder goes.
#pragma once

#include "../module/Holders.h"
#include "../platform/win32.h"

class KeyHandle {
 public:
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;

  // Opens parent\name; on success the key held before is closed. On failure the key held before
  // stays held and open. Returns the Win32 error code.
  LONG Open(HKEY parent, LPCSTR name, REGSAM access);
  // Closes the key held; the holder is empty afterwards even when RegCloseKey fails.
  // Returns RegCloseKey's result, or ERROR_SUCCESS when nothing was held.
  LONG Close();
  // Closes the key held before, then owns `key` (even when that close failed). Returns the close's result.
  LONG Adopt(HKEY key);

  HKEY get() const { return key_.get(); }

 private:
  RegistryKey key_;
};
