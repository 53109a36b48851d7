// Watches the part of the real registry that the redirected roots cannot reach: the loaded hives
// beneath HKEY_USERS, reached by their full path (the user's own through RegOpenCurrentUser, or
// any of them through the native registry calls). Everything there is watched but the capture
// keys' own path, HKCU\Software\Varnholt\ZAVAbout\Capture, which the captures themselves change:
// the keys on that path by the names of their subkeys, compared, and by change notifications on
// their values; every other key whole, by change notifications on its subtree.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "../../module/Holders.h"
#include "ObjectHandle.h"

class RealRegistryWatch {
 public:
  // Starts watching. Returns the Win32 error code.
  LONG Start();

  // The first watched key that changed since Start, or the subkey that came or went on the path,
  // as "HKEY_USERS\..."; empty when nothing did.
  std::wstring Changed() const;

 private:
  // A key on the capture keys' path, below which all but `spared` is watched.
  struct PathKey {
    RegistryKey key;
    std::wstring path;
    const wchar_t* spared = nullptr;
    std::vector<std::wstring> subkeys;
  };
  LONG WatchPathKey(PathKey* level);
  LONG Watch(HKEY key, const std::wstring& path, bool subtree);

  struct Watched {
    RegistryKey key;
    ObjectHandle changed;
    std::wstring path;
  };
  std::vector<PathKey> pathKeys_;
  std::vector<Watched> watched_;
};
