// The registry-script walk on arbitrary text, register then unregister, against the layer's
// registry seeded with keys and values of other owners (class and type-library entries, a
// product key, values beside them). Whatever the text, the walk may fail, but:
// - no key stays open and no task memory is left behind;
// - each walk changes only what the text names: the registry calls of the walk are followed,
//   with every key name the text gives kept as one path step (an empty name or one holding
//   "\" is a step of its own, so it matches no real key), and every key that appears, vanishes
//   or has a value changed must be one the walk named by path that way: created by name, deleted
//   by name (ForceRemove and Delete delete each key of the tree by its name), or, for a value, the
//   value written or deleted through a key of that path;
// - a successful registration removes no key called CLSID or TYPELIB, short of a tree removed
//   above it;
// - a text that registered and unregistered successfully, both walks naming the same keys, leaves
//   no key behind that was not there before, other than keys marked NoRemove and keys that hold
//   such keys, and no named value that registering wrote.
// A violated property is printed and aborts, so that the input is kept as a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/testhooks.h"
#include "registration/ExpandScript.h"
#include "registration/RegistryScript.h"
#include "registration/ReplacementMap.h"

namespace {

// A key is named by one string: its names from the root down, lowered as the registry compares
// them (the walk runs under code page 1252) and joined by NUL, which no name holds. Every name
// the walk passes is one step, so an empty name, or one holding "\", names no real key.
std::string Lower(const std::string& name) {
  std::string lower = name;
  if (!lower.empty()) CharLowerA(&lower[0]);
  return lower;
}

std::string Step(const std::string& key, const std::string& name) { return key + '\0' + Lower(name); }

std::string Printable(const std::string& key) {
  std::string text = key;
  for (char& c : text) {
    if (c == '\0') c = '\\';
  }
  return text;
}

bool SameName(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

struct RootKey {
  HKEY key;
  const char* path;  // its key, with "\" where the key has NUL
};

// HKCR is HKLM\Software\Classes, so the registry is read from the others.
const RootKey kRoots[] = {
    {HKEY_CLASSES_ROOT, "hkey_local_machine\\software\\classes"},
    {HKEY_LOCAL_MACHINE, "hkey_local_machine"},
    {HKEY_CURRENT_USER, "hkey_current_user"},
    {HKEY_USERS, "hkey_users"},
    {HKEY_CURRENT_CONFIG, "hkey_current_config"},
    {HKEY_PERFORMANCE_DATA, "hkey_performance_data"},
    {HKEY_DYN_DATA, "hkey_dyn_data"},
};

const std::string& RootKeyOf(HKEY key) {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> made;
    for (const RootKey& root : kRoots) {
      std::string text = root.path;
      for (char& c : text) {
        if (c == '\\') c = '\0';
      }
      made.push_back(text);
    }
    return made;
  }();
  static const std::string none;
  for (size_t i = 0; i < sizeof(kRoots) / sizeof(kRoots[0]); ++i) {
    if (kRoots[i].key == key) return keys[i];
  }
  return none;
}

// ---- The registry's contents ----

struct ValueState {
  std::string name;
  DWORD type;
  std::string data;
};

// Every key with its values (by lowered name); a key's subkeys sort directly after it.
typedef std::map<std::string, std::map<std::string, ValueState>> Snapshot;

void ReadKey(HKEY handle, const std::string& key, Snapshot& snapshot) {
  std::map<std::string, ValueState>& values = snapshot[key];
  static char name[16384];
  static BYTE data[65536];
  for (DWORD index = 0;; ++index) {
    DWORD nameChars = sizeof(name), size = sizeof(data), type = 0;
    if (RegEnumValueA(handle, index, name, &nameChars, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    values[Lower(name)] = ValueState{name, type, std::string(reinterpret_cast<char*>(data), size)};
  }
  for (DWORD index = 0;; ++index) {
    char subkey[1024];  // 255 characters take up to 510 bytes in code page 932
    DWORD size = sizeof(subkey);
    FILETIME lastWrite;
    if (RegEnumKeyExA(handle, index, subkey, &size, nullptr, nullptr, nullptr, &lastWrite) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (RegOpenKeyExA(handle, subkey, 0, KEY_READ, &child) != ERROR_SUCCESS) std::abort();
    ReadKey(child, Step(key, subkey), snapshot);
    RegCloseKey(child);
  }
}

Snapshot ReadRegistry() {
  Snapshot snapshot;
  for (const RootKey& root : kRoots) {
    if (root.key != HKEY_CLASSES_ROOT) ReadKey(root.key, RootKeyOf(root.key), snapshot);
  }
  return snapshot;
}

const ValueState* FindValue(const Snapshot& snapshot, const std::string& key, const std::string& lowerName) {
  auto values = snapshot.find(key);
  if (values == snapshot.end()) return nullptr;
  auto found = values->second.find(lowerName);
  return found == values->second.end() ? nullptr : &found->second;
}

bool SameValue(const ValueState* a, const ValueState* b) {
  if (!a || !b) return a == b;
  return a->type == b->type && a->data == b->data;
}

bool HasSubkeyIn(const Snapshot& snapshot, const std::string& key) {
  auto next = snapshot.upper_bound(key);
  return next != snapshot.end() && next->first.compare(0, key.size() + 1, key + '\0') == 0;
}

// Keys and values of other owners that every input starts from.
void SetValue(HKEY key, LPCSTR name, DWORD type, const void* data, DWORD size) {
  if (RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS) std::abort();
}

void SetString(HKEY key, LPCSTR name, const std::string& text) {
  SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

HKEY CreateKey(HKEY parent, LPCSTR path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    std::abort();
  return key;
}

void SeedKey(HKEY parent, LPCSTR path, LPCSTR defaultValue, LPCSTR name = nullptr, LPCSTR text = nullptr) {
  HKEY key = CreateKey(parent, path);
  if (defaultValue) SetString(key, nullptr, defaultValue);
  if (name) SetString(key, name, text);
  RegCloseKey(key);
}

void SeedRegistry() {
  SetString(HKEY_CLASSES_ROOT, "Owner", "classes");
  HKEY clsid = CreateKey(HKEY_CLASSES_ROOT, "CLSID");
  SetString(clsid, nullptr, "classes of other owners");
  DWORD number = 7;
  SetValue(clsid, "Count", REG_DWORD, &number, sizeof(number));
  RegCloseKey(clsid);
  SeedKey(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-C000-000000000046}\\InprocServer32", "ole32.dll",
          "ThreadingModel", "Both");
  SeedKey(HKEY_CLASSES_ROOT, "CLSID\\{00020420-0000-0000-C000-000000000046}", "PSDispatch");
  // An earlier registration of our own class, which ForceRemove may clear.
  SeedKey(HKEY_CLASSES_ROOT, "CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}\\Stale", "left over");
  SeedKey(HKEY_CLASSES_ROOT, "TypeLib\\{00020430-0000-0000-C000-000000000046}\\2.0\\0\\win32",
          "C:\\windows\\system32\\stdole2.tlb");
  SeedKey(HKEY_CLASSES_ROOT, "TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\\1.0", "ZAVAbout 1.0 Type Library");
  SeedKey(HKEY_CLASSES_ROOT, "Interface\\{00020400-0000-0000-C000-000000000046}", "IDispatch");
  SeedKey(HKEY_CLASSES_ROOT, "ZAVAbout.ZAVExtension\\Shell", nullptr, "Verb", "open");
  SeedKey(HKEY_CURRENT_USER, "Software", nullptr, "Owner", "user");
  SeedKey(HKEY_CURRENT_USER, "Software\\Other", "other product", "Version", "2");
  BYTE blob[] = {0, 1, 2, 0xFF};
  HKEY other = CreateKey(HKEY_CURRENT_USER, "Software\\Other");
  SetValue(other, "Blob", REG_BINARY, blob, sizeof(blob));
  RegCloseKey(other);
  SeedKey(HKEY_CURRENT_USER, "Software\\Test\\Stale", "left over");
  SeedKey(HKEY_CURRENT_USER, "Software\\Old\\Sub", nullptr, "Kept", "until deleted");
  SeedKey(HKEY_LOCAL_MACHINE, "Software\\Varnholt\\TEV", nullptr, "InstallDir", "C:\\Program Files\\Keldrun\\");
}

// ---- What a walk named ----

typedef std::pair<std::string, std::string> ValueKey;  // the key, the lowered value name

struct WalkRecord {
  std::map<HKEY, std::string> handles;  // the open keys of the walk, by the key that its names gave
  std::set<std::string> named;          // every key named in an open, create or delete
  std::set<std::string> created, deleted;
  std::set<ValueKey> written, valuesDeleted;

  const std::string* KeyOf(HKEY handle) const {
    const std::string& root = RootKeyOf(handle);
    if (!root.empty()) return &root;
    auto found = handles.find(handle);
    return found == handles.end() ? nullptr : &found->second;
  }
};

bool Is(const char* function, const char* name) { return std::strcmp(function, name) == 0; }

void Observe(const testhooks::RegistryCallRecord& call, void* context) {
  WalkRecord& walk = *static_cast<WalkRecord*>(context);
  if (Is(call.function, "RegCloseKey")) {
    walk.handles.erase(call.key);
    return;
  }
  const std::string* parent = walk.KeyOf(call.key);
  if (!parent) return;  // a handle the walk never got: the call fails without a change
  std::string name = call.name ? call.name : "";
  if (Is(call.function, "RegOpenKeyExA") || Is(call.function, "RegCreateKeyExA")) {
    std::string key = Step(*parent, name);
    walk.named.insert(key);
    if (Is(call.function, "RegCreateKeyExA")) walk.created.insert(key);
    if (call.result) walk.handles[call.result] = key;
  } else if (Is(call.function, "RegDeleteKeyA")) {
    std::string key = Step(*parent, name);
    walk.named.insert(key);
    walk.deleted.insert(key);
  } else if (Is(call.function, "RegSetValueExA")) {
    walk.written.insert({*parent, Lower(name)});
  } else if (Is(call.function, "RegDeleteValueA")) {
    walk.valuesDeleted.insert({*parent, Lower(name)});
  }
}

// `value` null: the key itself; an empty value name is the key's default value.
[[noreturn]] void Violated(const char* walk, const char* what, const std::string& key,
                           const std::string* value = nullptr) {
  std::string where = Printable(key);
  if (value) where += value->empty() ? " default value" : " value '" + *value + "'";
  std::fprintf(stderr, "%s: %s: %s\n", walk, what, where.c_str());
  std::abort();
}

// Every key that appeared, vanished or changed a value between `before` and `after` is one that
// the walk named.
void CheckOnlyNamedChanged(const char* walkName, const Snapshot& before, const Snapshot& after,
                           const WalkRecord& walk) {
  for (const auto& old : before) {
    const std::string& key = old.first;
    auto now = after.find(key);
    if (now == after.end()) {
      if (!walk.deleted.count(key)) Violated(walkName, "key lost that the script does not name", key);
      continue;
    }
    if (walk.deleted.count(key)) continue;  // deleted by name and made again
    for (const auto& value : old.second) {
      ValueKey named{key, value.first};
      if (!SameValue(&value.second, FindValue(after, key, value.first)) && !walk.written.count(named) &&
          !walk.valuesDeleted.count(named))
        Violated(walkName, "value changed that the script does not name", key, &value.second.name);
    }
    for (const auto& value : now->second) {
      if (!old.second.count(value.first) && !walk.written.count({key, value.first}))
        Violated(walkName, "value added that the script does not name", key, &value.second.name);
    }
  }
  for (const auto& now : after) {
    if (!before.count(now.first) && !walk.created.count(now.first))
      Violated(walkName, "key added that the script does not name", now.first);
  }
}

// "ForceRemove" and "Delete" pass over a key called CLSID or TYPELIB, and the key items of a
// registration delete nothing: such a key goes only with a tree removed above it.
void CheckKeptKeys(const WalkRecord& walk) {
  for (const std::string& key : walk.deleted) {
    size_t last = key.rfind('\0');
    bool kept = false;
    for (const char* never : NeverDeleteKeys) kept = kept || SameName(key.substr(last + 1), never);
    if (!kept) continue;
    bool aboveRemoved = false;
    for (size_t end = key.find('\0'); end <= last; end = key.find('\0', end + 1))
      aboveRemoved = aboveRemoved || walk.deleted.count(key.substr(0, end)) != 0;
    if (!aboveRemoved) Violated("register walk", "key removed that is never removed", key);
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The names that follow a "NoRemove" token of the expanded text: the keys that unregistering may
// keep. The tokens are read as the walk reads them (quotes, doubled quotes, whole characters);
// where a name stands in the script does not matter here, so a leftover key with such a name is
// let pass wherever it is.
std::vector<std::string> NoRemoveNames(const ReplacementMap& map, const std::string& text) {
  std::vector<std::string> names;
  LPSTR expanded = nullptr;
  if (FAILED(ExpandScript(map, text.c_str(), &expanded))) return names;
  std::vector<std::string> tokens;
  for (LPCSTR p = expanded; *p;) {
    while (IsBlank(*p)) ++p;
    if (!*p) break;
    std::string token;
    bool quoted = *p == '\'';
    if (quoted) ++p;
    while (*p && (quoted || !IsBlank(*p))) {
      if (quoted && *p == '\'') {
        if (p[1] != '\'') break;
        ++p;  // a doubled quote stands for one
      }
      LPCSTR next = CharNextA(p);
      token.append(p, next);
      p = next;
    }
    if (quoted && *p) ++p;
    tokens.push_back(token);
  }
  CoTaskMemFree(expanded);
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (SameName(tokens[i], "NoRemove")) names.push_back(tokens[i + 1]);
  }
  return names;
}

// Unregistering takes away what registering made, unless the script keeps it.
void CheckRoundTrip(const Snapshot& start, const Snapshot& registered, const Snapshot& end,
                    const WalkRecord& registering, const WalkRecord& unregistering,
                    const std::vector<std::string>& noRemoveNames) {
  // Outside the grammar the two walks may read the text differently (a block after a value or a
  // delete item, for one); then there is no round trip to speak of.
  for (const auto& key : registered) {
    if (!start.count(key.first) && !unregistering.named.count(key.first)) return;
  }
  for (const auto& key : end) {
    bool existed = start.count(key.first) != 0;
    if (!existed && !HasSubkeyIn(end, key.first)) {
      std::string last = key.first.substr(key.first.rfind('\0') + 1);
      bool kept = false;
      for (const std::string& name : noRemoveNames) kept = kept || SameName(name, last);
      if (!kept) Violated("round trip", "key left that registering made", key.first);
    }
    for (const auto& value : key.second) {
      if (value.first.empty() || !registering.written.count({key.first, value.first})) continue;
      if (!SameValue(&value.second, FindValue(start, key.first, value.first)))
        Violated("round trip", "value left that registering wrote", key.first, &value.second.name);
    }
  }
}

HRESULT Walk(RegistryScript& script, const std::string& text, BOOL registering, WalkRecord& record) {
  testhooks::SetRegistryCallObserver(Observe, &record);
  HRESULT hr = script.Run(text.c_str(), registering);
  testhooks::SetRegistryCallObserver(nullptr, nullptr);
  return hr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testhooks::ResetPlatform();
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the script is a NUL-terminated text: it ends at its first zero byte
  SeedRegistry();
  {
    ReplacementMap map;
    map.Add(L"Module", L"C:\\Program Files\\Keldrun\\ZAVAbout.dll");
    map.Add(L"Name", L"Keldrun");
    RegistryScript script(&map);
    // The seeded registry is the same for every input.
    static const Snapshot start = ReadRegistry();
    WalkRecord registering, unregistering;
    HRESULT registered = Walk(script, text, TRUE, registering);
    Snapshot afterRegister = ReadRegistry();
    CheckOnlyNamedChanged("register walk", start, afterRegister, registering);
    // A registration that fails is walked again to unregister, which may remove CLSID by name.
    if (SUCCEEDED(registered)) CheckKeptKeys(registering);
    HRESULT unregistered = Walk(script, text, FALSE, unregistering);
    Snapshot end = ReadRegistry();
    CheckOnlyNamedChanged("unregister walk", afterRegister, end, unregistering);
    if (SUCCEEDED(registered) && SUCCEEDED(unregistered))
      CheckRoundTrip(start, afterRegister, end, registering, unregistering, NoRemoveNames(map, text));
  }
  testhooks::Counters counters = testhooks::ReadCounters();
  if (counters.openKeys != 0 || counters.taskBlocks != 0) std::abort();
  return 0;
}
