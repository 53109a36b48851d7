// The registry-script interpreter: applies a script's keys and values to the registry, or
// removes them again.
#pragma once

#include "../platform/win32.h"
#include "ReplacementMap.h"

// The two keys that "ForceRemove" and "Delete" never remove, compared without case.
extern const LPCSTR NeverDeleteKeys[2];

// The predefined key of one of the 14 root key names (lstrcmpiA), or null.
HKEY RootKeyFromName(LPCSTR token);

class RegistryScript {
 public:
  // `replacements` is not owned; it must outlive Run.
  explicit RegistryScript(const ReplacementMap* replacements) : replacements_(replacements) {}

  // Expands `text` and walks it: registering writes what it names, unregistering removes it.
  // Registering reads each root block to its end before it writes anything of it; a root block
  // that fails to register after that is walked once more to remove it, and the first failure is
  // returned. Every syntax or structure error is DISP_E_EXCEPTION.
  HRESULT Run(LPCSTR text, BOOL registering);

  // Blocks nested deeper than this, the root block counting as one, fail with DISP_E_EXCEPTION.
  static const int kMaxBlockDepth = 256;

 private:
  void SkipWhiteSpace();
  HRESULT NextToken(LPSTR buffer);
  HRESULT NextValueName(LPSTR buffer);
  HRESULT NextValueHead(LPSTR valueName, LPSTR token);
  HRESULT ReadToken(LPSTR buffer, int limit, int bufferSize);
  HRESULT SkipAssignment(LPSTR token);
  HRESULT WriteValue(HKEY key, LPCSTR valueName, LPSTR token, BOOL parseOnly);
  HRESULT WalkBlock(LPSTR token, HKEY parent, BOOL registering, BOOL parseOnly, int depth);
  HRESULT RegisterItem(LPSTR token, HKEY parent, class KeyHandle& key, BOOL parseOnly, int depth);
  HRESULT UnregisterItem(LPSTR token, HKEY parent, class KeyHandle& key, BOOL parseOnly, int depth);
  HRESULT SkipKeyItem(LPSTR token, int depth);

  LPCSTR cursor_ = nullptr;
  const ReplacementMap* replacements_;
};
