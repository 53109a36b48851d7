#include "RegistryScript.h"

#include "../module/Holders.h"
#include "../module/RegisterFlag.h"
#include "ExpandScript.h"
#include "KeyHandle.h"
#include "KeyOperations.h"
#include "ValueTypes.h"

const LPCSTR NeverDeleteKeys[2] = {"CLSID", "TYPELIB"};

namespace {

// WalkBlock's parseOnly flag, by name: a block that is only read, or one whose items are applied.
constexpr BOOL kParseOnly = TRUE;
constexpr BOOL kApply = FALSE;

const int kTokenBytes = 4096;       // the token buffer, terminator included
const int kTokenLimit = 4094;       // bytes of text a token may hold
const int kValueNameBytes = 260;    // a value name, terminator included
const int kValueNameLimit = 259;

struct RootKeyName {
  LPCSTR name;
  HKEY key;
};

const RootKeyName RootKeyTable[] = {
    {"HKCR", HKEY_CLASSES_ROOT},
    {"HKCU", HKEY_CURRENT_USER},
    {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKU", HKEY_USERS},
    {"HKPD", HKEY_PERFORMANCE_DATA},
    {"HKDD", HKEY_DYN_DATA},
    {"HKCC", HKEY_CURRENT_CONFIG},
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

bool IsWhiteSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsKeyword(LPCSTR token, LPCSTR keyword) { return lstrcmpiA(token, keyword) == 0; }

bool IsOpeningBrace(LPCSTR token) { return token[0] == '{' && token[1] == '\0'; }

// A key name names one key directly beneath its parent. One that holds a "\" would reach deeper;
// an empty one, which a reader might take for a harmless no-op, addresses the parent itself, so
// a removal or a deletion would act on the parent. Both are refused alike, before anything is
// removed. The name is stepped with CharNextA, so the second byte of a double-byte character is
// never taken for "\".
bool IsBadKeyName(LPCSTR name) {
  if (!*name) return true;
  for (LPCSTR p = name; *p; p = CharNextA(p)) {
    if (*p == '\\') return true;
  }
  return false;
}

bool IsNeverDeleted(LPCSTR name) {
  for (LPCSTR kept : NeverDeleteKeys) {
    if (lstrcmpiA(name, kept) == 0) return true;
  }
  return false;
}

// RegDeleteValueA needs KEY_SET_VALUE on the key, so the "Val" items of the key's block can
// remove their values; a key that may only be read is still walked, as KEY_READ.
LONG OpenForRemoval(KeyHandle& key, HKEY parent, LPCSTR name) {
  if (key.Open(parent, name, KEY_READ | KEY_SET_VALUE) == ERROR_SUCCESS) return ERROR_SUCCESS;
  return key.Open(parent, name, KEY_READ);
}

}  // namespace

HKEY RootKeyFromName(LPCSTR token) {
  for (const RootKeyName& row : RootKeyTable) {
    if (lstrcmpiA(token, row.name) == 0) return row.key;
  }
  return nullptr;
}

HRESULT RegistryScript::Run(LPCSTR text, BOOL registering) {
  LPSTR expandedText = nullptr;
  HRESULT hr = ExpandScript(*replacements_, text, &expandedText);
  if (FAILED(hr)) return hr;
  TaskMemory<char> expanded(expandedText);
  char token[kTokenBytes];
  cursor_ = expanded.get();
  while (*cursor_) {
    hr = NextToken(token);
    if (FAILED(hr)) break;
    HKEY root = RootKeyFromName(token);
    if (!root) {
      hr = DISP_E_EXCEPTION;
      break;
    }
    hr = NextToken(token);
    if (FAILED(hr)) break;
    if (token[0] != '{') {
      hr = DISP_E_EXCEPTION;
      break;
    }
    LPCSTR blockStart = cursor_;
    if (registering) {
      // The block is read to its end before anything of it is written: one that cannot be read
      // (a syntax error, nesting past the limit) is refused with the registry as it was, since
      // the walk that takes a failed block back could not read past the same place.
      hr = WalkBlock(token, root, kRegister, kParseOnly, 1);
      if (FAILED(hr)) break;
      cursor_ = blockStart;
    }
    hr = WalkBlock(token, root, registering, kApply, 1);
    if (FAILED(hr)) {
      if (registering) {
        // Take away what the failed block wrote; the first failure is what is reported.
        cursor_ = blockStart;
        WalkBlock(token, root, kUnregister, kApply, 1);
      }
      break;
    }
    SkipWhiteSpace();
  }
  cursor_ = nullptr;
  return hr;
}

void RegistryScript::SkipWhiteSpace() {
  while (IsWhiteSpace(*cursor_)) cursor_ = CharNextA(cursor_);
}

HRESULT RegistryScript::NextToken(LPSTR buffer) { return ReadToken(buffer, kTokenLimit, kTokenBytes); }

HRESULT RegistryScript::NextValueName(LPSTR buffer) { return ReadToken(buffer, kValueNameLimit, kValueNameBytes); }

// After "Val": the value's name, then the "=" that must follow it, left in `token`.
HRESULT RegistryScript::NextValueHead(LPSTR valueName, LPSTR token) {
  HRESULT hr = NextValueName(valueName);
  if (FAILED(hr)) return hr;
  hr = NextToken(token);
  if (FAILED(hr)) return hr;
  return token[0] == '=' ? S_OK : DISP_E_EXCEPTION;
}

// Fails before a character is copied when `limit` bytes are already in the buffer, or when the
// character's bytes and the terminator would not fit.
HRESULT RegistryScript::ReadToken(LPSTR buffer, int limit, int bufferSize) {
  buffer[0] = '\0';
  SkipWhiteSpace();
  if (!*cursor_) return DISP_E_EXCEPTION;
  int count = 0;
  bool quoted = *cursor_ == '\'';
  if (quoted) cursor_ = CharNextA(cursor_);
  for (;;) {
    if (!*cursor_) {
      if (quoted) return DISP_E_EXCEPTION;
      break;
    }
    if (!quoted && IsWhiteSpace(*cursor_)) break;
    if (quoted && *cursor_ == '\'') {
      LPCSTR next = CharNextA(cursor_);
      if (*next != '\'') break;
      cursor_ = next;  // a doubled quote: the second one is copied
    }
    LPCSTR next = CharNextA(cursor_);
    int size = static_cast<int>(next - cursor_);
    if (count >= limit || count + size >= bufferSize) return DISP_E_EXCEPTION;
    for (int i = 0; i < size; ++i) buffer[count++] = cursor_[i];
    cursor_ = next;
  }
  buffer[count] = '\0';
  if (quoted) cursor_ = CharNextA(cursor_);
  return S_OK;
}

HRESULT RegistryScript::SkipAssignment(LPSTR token) {
  if (token[0] != '=') return S_OK;
  HRESULT hr = NextToken(token);
  if (FAILED(hr)) return hr;
  char scratch[kTokenBytes];
  hr = NextToken(scratch);
  if (FAILED(hr)) return hr;
  return NextToken(token);
}

HRESULT RegistryScript::WriteValue(HKEY key, LPCSTR valueName, LPSTR token, BOOL parseOnly) {
  char letter[kTokenBytes];
  HRESULT hr = NextToken(letter);
  if (FAILED(hr)) return hr;
  const ValueType* type = ValueTypeFromLetter(letter);
  if (!type) return DISP_E_EXCEPTION;
  char text[kTokenBytes];
  hr = NextToken(text);
  if (FAILED(hr)) return hr;
  if (!parseOnly) {
    hr = StoreValue(key, valueName, *type, text);
    if (FAILED(hr)) return hr;
  }
  return NextToken(token);
}

HRESULT RegistryScript::WalkBlock(LPSTR token, HKEY parent, BOOL registering, BOOL parseOnly, int depth) {
  // Recursion is bounded so that a hostile script cannot exhaust the stack.
  if (depth > kMaxBlockDepth) return DISP_E_EXCEPTION;
  KeyHandle key;  // the key of this level's latest key item
  HRESULT hr = NextToken(token);
  if (FAILED(hr)) return hr;
  while (token[0] != '}') {
    hr = registering ? RegisterItem(token, parent, key, parseOnly, depth)
                     : UnregisterItem(token, parent, key, parseOnly, depth);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Parse-only, the item is read as when it is applied, and the registry is not touched.
HRESULT RegistryScript::RegisterItem(LPSTR token, HKEY parent, KeyHandle& key, BOOL parseOnly, int depth) {
  HRESULT hr;
  if (IsOpeningBrace(token)) {
    // A block that follows no key item (after a value or delete item) belongs to the level's
    // latest key; with none, a key item in it has no parent and fails.
    hr = WalkBlock(token, key.get(), kRegister, parseOnly, depth + 1);
    if (FAILED(hr)) return hr;
    return NextToken(token);
  }
  bool isDelete = IsKeyword(token, "Delete");
  if (isDelete || IsKeyword(token, "ForceRemove")) {
    hr = NextToken(token);
    if (FAILED(hr)) return hr;
    if (IsBadKeyName(token)) return DISP_E_EXCEPTION;
    if (!parseOnly && !IsNeverDeleted(token)) DeleteKeyTree(parent, token);  // a missing key is no error
    if (isDelete) {
      hr = NextToken(token);
      if (FAILED(hr)) return hr;
      return SkipAssignment(token);
    }
  }
  if (IsKeyword(token, "NoRemove")) {
    hr = NextToken(token);
    if (FAILED(hr)) return hr;
  }
  if (IsKeyword(token, "Val")) {
    char valueName[kValueNameBytes];
    hr = NextValueHead(valueName, token);
    if (FAILED(hr)) return hr;
    return WriteValue(parent, valueName, token, parseOnly);
  }
  if (IsBadKeyName(token)) return DISP_E_EXCEPTION;
  if (!parseOnly && key.Open(parent, token, KEY_ALL_ACCESS) != ERROR_SUCCESS &&
      key.Open(parent, token, KEY_READ) != ERROR_SUCCESS) {
    HKEY created = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(parent, token, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                        &disposition) != ERROR_SUCCESS)
      return DISP_E_EXCEPTION;
    if (key.Adopt(created) != ERROR_SUCCESS) return DISP_E_EXCEPTION;
  }
  hr = NextToken(token);
  if (FAILED(hr)) return hr;
  if (token[0] == '=') {
    hr = WriteValue(key.get(), nullptr, token, parseOnly);
    if (FAILED(hr)) return hr;
  }
  if (IsOpeningBrace(token)) {
    hr = WalkBlock(token, key.get(), kRegister, parseOnly, depth + 1);
    if (FAILED(hr)) return hr;
    return NextToken(token);
  }
  return S_OK;
}

// A key item that is only read: its assignment and block are passed over and nothing is deleted.
HRESULT RegistryScript::SkipKeyItem(LPSTR token, int depth) {
  HRESULT hr = NextToken(token);
  if (FAILED(hr)) return hr;
  hr = SkipAssignment(token);
  if (FAILED(hr)) return hr;
  if (!IsOpeningBrace(token)) return S_OK;
  hr = WalkBlock(token, nullptr, kUnregister, kParseOnly, depth + 1);
  if (FAILED(hr)) return hr;
  hr = NextToken(token);
  if (FAILED(hr)) return hr;
  return SkipAssignment(token);
}

HRESULT RegistryScript::UnregisterItem(LPSTR token, HKEY parent, KeyHandle& key, BOOL parseOnly, int depth) {
  HRESULT hr;
  if (IsKeyword(token, "ForceRemove") || IsKeyword(token, "Delete")) {
    hr = NextToken(token);
    if (FAILED(hr)) return hr;
  }
  bool noRemove = false;
  if (IsKeyword(token, "NoRemove")) {
    noRemove = true;
    hr = NextToken(token);
    if (FAILED(hr)) return hr;
  }
  if (IsKeyword(token, "Val")) {
    char valueName[kValueNameBytes];
    hr = NextValueHead(valueName, token);
    if (FAILED(hr)) return hr;
    if (!parseOnly) RegDeleteValueA(parent, valueName);
    return SkipAssignment(token);
  }
  if (IsBadKeyName(token)) return DISP_E_EXCEPTION;
  // The name is kept whole for the deletion after the block, whose tokens take the buffer. Every
  // name the registry holds fits; a longer token names no key of Windows' registry and is only
  // read, so that a shortened name never deletes another key.
  if (parseOnly || lstrlenA(token) >= kKeyNameBytes || OpenForRemoval(key, parent, token) != ERROR_SUCCESS)
    return SkipKeyItem(token, depth);

  char keptName[kKeyNameBytes];
  lstrcpynA(keptName, token, kKeyNameBytes);
  if (!HasSubkeys(key.get()) && !HasNamedValues(key.get())) {
    if (key.Close() != ERROR_SUCCESS) return DISP_E_EXCEPTION;
    if (!noRemove) RegDeleteKeyA(parent, keptName);
    return SkipKeyItem(token, depth);
  }

  hr = NextToken(token);
  if (FAILED(hr)) return hr;
  hr = SkipAssignment(token);
  if (FAILED(hr)) return hr;
  bool walked = IsOpeningBrace(token);
  if (walked) {
    hr = WalkBlock(token, key.get(), kUnregister, kApply, depth + 1);
    if (FAILED(hr)) return hr;
  }
  // A key that still has subkeys is kept with everything beneath it.
  bool deleted = false;
  if (!HasSubkeys(key.get())) {
    if (key.Close() != ERROR_SUCCESS) return DISP_E_EXCEPTION;
    if (!noRemove) RegDeleteKeyA(parent, keptName);
    deleted = true;
  }
  if (!walked) return S_OK;
  hr = NextToken(token);
  if (FAILED(hr)) return hr;
  return deleted ? SkipAssignment(token) : S_OK;
}
