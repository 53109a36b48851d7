// The registry: a tree of keys with case-insensitive names, subkeys enumerated in sorted order,
// values in the order they were first set, and handles that check their access rights.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../../testhooks.h"
#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../include/registry.h"

namespace {

// Serves the Reg* calls from an in-memory tree that is built on first use and again on each reset.
// A call is recorded for the observer, checks its arguments, asks whether a failure is injected,
// and then takes the registry's lock. Resolve turns the handle into a key with access rights;
// open, create and delete then walk the path one part at a time, while the value and enumeration
// calls work on the key itself. A handle is the address of an OpenKey listed in the registry's
// set, and it shares ownership of its key, so a deleted key outlives its removal from the tree
// until the last handle closes.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::string name;
  // Not owning, and null for a root. It stays valid for a key in the tree because RegDeleteKeyA
  // refuses a key that has subkeys, so a parent cannot go before its children.
  Key* parent = nullptr;
  // Set when the key leaves the tree. Handles may still hold the key then, and calls on them
  // answer ERROR_KEY_DELETED before they use its parent or subkeys.
  bool deleted = false;
  std::vector<std::shared_ptr<Key>> subkeys;  // sorted without case
  std::vector<Value> values;
};

// What an HKEY from NewHandle points to. The access is fixed when the handle is opened and is what
// later value and enumeration calls check.
struct OpenKey {
  std::shared_ptr<Key> key;
  REGSAM access;
};

struct Registry {
  // Guards the trees, the handle set and the user flag. It is recursive, so a thread that already
  // holds it may call a function that locks again.
  std::recursive_mutex lock;
  // HKEY_CLASSES_ROOT has no root here: Resolve finds it as Software\Classes beneath the machine
  // root.
  std::shared_ptr<Key> machine, user, users, config, performance, dynamic;
  // Owns the open handles. A handle from a caller is looked up here by its address before it is
  // dereferenced, so a closed or made-up one is refused without touching its memory.
  std::set<OpenKey*> handles;
  bool standardUser = false;
};

// The order and equality of names follow the current ANSI code page: the bytes 0xC4 and 0xE4 match
// under 1252 but differ under 932 and 65001.
bool Less(const std::string& a, const std::string& b) { return native::CompareNoCase(a.c_str(), b.c_str()) < 0; }
bool Same(const std::string& a, const std::string& b) { return native::CompareNoCase(a.c_str(), b.c_str()) == 0; }

std::shared_ptr<Key> NewKey(const std::string& name, Key* parent) {
  auto key = std::make_shared<Key>();
  key->name = name;
  key->parent = parent;
  return key;
}

// Returns a shared owner, so the key found stays alive even if it is then taken out of the tree.
std::shared_ptr<Key> FindSubkey(Key& key, const std::string& name) {
  for (auto& subkey : key.subkeys) {
    if (Same(subkey->name, name)) return subkey;
  }
  return nullptr;
}

// The caller must first make sure that no subkey has this name, since a second one would be
// inserted beside it.
std::shared_ptr<Key> AddSubkey(Key& key, const std::string& name) {
  auto subkey = NewKey(name, &key);
  // The binary search relies on the subkeys being sorted already. Adding "beta" to "Alpha" and
  // "Gamma" puts it at index 1 and moves "Gamma" to index 2, which is also what RegEnumKeyExA then
  // reports.
  auto at = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), subkey,
                             [](const std::shared_ptr<Key>& a, const std::shared_ptr<Key>& b) { return Less(a->name, b->name); });
  key.subkeys.insert(at, subkey);
  return subkey;
}

// Replaces each root with a fresh one, which drops the former trees. Software\Classes has to be
// among the first keys, or HKEY_CLASSES_ROOT would not resolve.
void Build(Registry& registry) {
  registry.machine = NewKey("HKEY_LOCAL_MACHINE", nullptr);
  auto software = AddSubkey(*registry.machine, "Software");
  AddSubkey(*software, "Classes");
  auto system = AddSubkey(*registry.machine, "System");
  AddSubkey(*system, "CurrentControlSet");
  registry.user = NewKey("HKEY_CURRENT_USER", nullptr);
  AddSubkey(*registry.user, "Software");
  registry.users = NewKey("HKEY_USERS", nullptr);
  registry.config = NewKey("HKEY_CURRENT_CONFIG", nullptr);
  registry.performance = NewKey("HKEY_PERFORMANCE_DATA", nullptr);
  registry.dynamic = NewKey("HKEY_DYN_DATA", nullptr);
}

// The registry is allocated once and not destroyed at exit, so code that runs during static
// destruction can still use it.
Registry& TheRegistry() {
  static Registry* registry = [] {
    Registry* created = new Registry;
    Build(*created);
    return created;
  }();
  return *registry;
}

const native::ResetRegistration g_resetRegistry([] {
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  // The handles go along with the trees they refer to. An HKEY kept from before the reset is no
  // longer in the set and so no longer resolves.
  for (OpenKey* handle : registry.handles) delete handle;
  registry.handles.clear();
  registry.standardUser = false;
  Build(registry);
});

// Names the same handles that Resolve answers without the handle set. A root missing here would
// make RegCloseKey look for it in the set and refuse it.
bool IsPredefined(HKEY handle) {
  return handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE ||
         handle == HKEY_USERS || handle == HKEY_PERFORMANCE_DATA || handle == HKEY_CURRENT_CONFIG ||
         handle == HKEY_DYN_DATA;
}

// The registry's limit for the name of one key, in characters (UTF-16 units), not in bytes of
// the ANSI code page: in code page 932 a name of 255 characters takes up to 510 bytes.
constexpr std::size_t kMaxKeyNameChars = 255;

// The rights that change a key, its values, its subkeys or its security.
constexpr REGSAM kChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// True when the user may not change the key: a standard user and a key of HKEY_LOCAL_MACHINE
// (HKEY_CLASSES_ROOT is part of it). The key must not be a deleted one, whose parent may be gone.
bool Protected(const Registry& registry, const Key& key) {
  if (!registry.standardUser) return false;
  // Climbs to the root and compares identity, so a key counts as the machine's however it was
  // reached, through HKEY_CLASSES_ROOT or through an open handle.
  const Key* root = &key;
  while (root->parent) root = root->parent;
  return root == registry.machine.get();
}

// The key and access that a handle stands for, or null for a handle that is not open.
// A standard user holds the machine's predefined roots with read access only.
std::shared_ptr<Key> Resolve(Registry& registry, HKEY handle, REGSAM* access) {
  *access = registry.standardUser && (handle == HKEY_LOCAL_MACHINE || handle == HKEY_CLASSES_ROOT) ? KEY_READ
                                                                                                   : KEY_ALL_ACCESS;
  if (handle == HKEY_LOCAL_MACHINE) return registry.machine;
  if (handle == HKEY_CURRENT_USER) return registry.user;
  if (handle == HKEY_USERS) return registry.users;
  if (handle == HKEY_CURRENT_CONFIG) return registry.config;
  if (handle == HKEY_PERFORMANCE_DATA) return registry.performance;
  if (handle == HKEY_DYN_DATA) return registry.dynamic;
  if (handle == HKEY_CLASSES_ROOT) {
    // Looked up afresh on each call, so it follows the tree as it is now. If either key has been
    // deleted the result is null, which callers report as ERROR_INVALID_HANDLE.
    auto software = FindSubkey(*registry.machine, "Software");
    return software ? FindSubkey(*software, "Classes") : nullptr;
  }
  // The cast alone reads nothing; the pointer is dereferenced after the set has confirmed it.
  OpenKey* open = reinterpret_cast<OpenKey*>(handle);
  if (!registry.handles.count(open)) return nullptr;
  *access = open->access;
  return open->key;
}

// The path of `subKey` beneath `handle` in the view that `access` names: from HKEY_CLASSES_ROOT
// the 32-bit view of CLSID and Interface is their Wow6432Node twin; everything else of HKCR is
// one key for both views.
std::vector<std::string> InView(HKEY handle, std::vector<std::string> parts, REGSAM access) {
  if (!(access & KEY_WOW64_32KEY) || handle != HKEY_CLASSES_ROOT || parts.empty()) return parts;
  // With KEY_WOW64_32KEY, "CLSID\Sample" becomes Wow6432Node, CLSID, Sample. The first part alone
  // decides, so a path that already starts with Wow6432Node passes unchanged.
  if (Same(parts[0], "CLSID") || Same(parts[0], "Interface")) parts.insert(parts.begin(), "Wow6432Node");
  return parts;
}

// Windows splits a path after converting it to UTF-16, so the trail byte of a double-byte
// character is never a separator: the path is stepped a whole character at a time.
std::vector<std::string> SplitPath(const char* path) {
  std::vector<std::string> parts;
  std::string part;
  // A null path counts as an empty one: it has no parts, and the caller stays at the key of the
  // handle.
  for (const char* p = path ? path : ""; *p;) {
    const char* next = CharNextA(p);
    if (*p == '\\') {
      // Empty parts are dropped, so leading, trailing and doubled backslashes make no difference:
      // "\A\\B\" gives A and B.
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      // Takes all bytes of the character, so a trail byte of 0x5C ends up in the name.
      part.append(p, next);
    }
    p = next;
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Call with the lock held. The handle belongs to the registry's set until RegCloseKey or a reset
// frees it, and the counter rises here to fall again in RegCloseKey.
HKEY NewHandle(Registry& registry, std::shared_ptr<Key> key, REGSAM access) {
  OpenKey* open = new OpenKey{std::move(key), access};
  registry.handles.insert(open);
  ++native::Counters().openKeys;
  return reinterpret_cast<HKEY>(open);
}

// A null name and "" both mean the unnamed value. The pointer is into the key's vector, so adding
// or erasing a value makes it unusable.
Value* FindValue(Key& key, const char* name) {
  std::string wanted = name ? name : "";
  for (Value& value : key.values) {
    if (Same(value.name, wanted)) return &value;
  }
  return nullptr;
}

// All bits of the right must be present, unlike the tests against kChangeRights, where a single
// shared bit is enough.
bool HasRight(REGSAM access, REGSAM right) { return (access & right) == right; }

// The observer of registry call recording; set and cleared while no registry call runs.
std::atomic<testhooks::RegistryCallObserver> g_observer{nullptr};
// Not atomic itself: it is written before the release store of g_observer and read after an
// acquire load has seen that observer.
void* g_observerContext = nullptr;

// Sets one bit per non-null pointer, the first argument being bit 0. For {null, type, null,
// dataSize} the result is 2 + 8 = 10. Callers pass nullptr for an unnamed parameter to keep the
// later bits in place.
DWORD GivenPointers(std::initializer_list<const void*> pointers) {
  DWORD bits = 0, bit = 1;
  for (const void* pointer : pointers) {
    if (pointer) bits |= bit;
    bit <<= 1;
  }
  return bits;
}

// Hands the call to the observer when the function returns, with the handle it opened.
class RecordedCall {
 public:
  RecordedCall(const char* function, HKEY key, LPCSTR name, DWORD number, const BYTE* data, DWORD size,
               DWORD outputs, PHKEY result = nullptr)
      : observer_(g_observer.load(std::memory_order_acquire)),
        record_{function, key, name, number, data, size, outputs, nullptr},
        result_(result) {}
  ~RecordedCall() {
    if (!observer_) return;
    // Read at the end because the call fills it in on the way. Open and create set it to null
    // before their other checks, so a failed call reports a null handle.
    record_.result = result_ ? *result_ : nullptr;
    observer_(record_, g_observerContext);
  }
  RecordedCall(const RecordedCall&) = delete;
  RecordedCall& operator=(const RecordedCall&) = delete;

 private:
  testhooks::RegistryCallObserver observer_;
  testhooks::RegistryCallRecord record_;
  PHKEY result_;
};

}  // namespace

void testhooks::SetStandardUser(bool standardUser) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  // Handles that are already open keep the access they were opened with; calls that test Protected
  // or resolve a predefined root see the change at once.
  registry.standardUser = standardUser;
}

bool native::StandardUser() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  return registry.standardUser;
}

void testhooks::SetRegistryCallObserver(RegistryCallObserver observer, void* context) {
  // The context goes first, so a call that sees the new observer also sees its context.
  g_observerContext = context;
  g_observer.store(observer, std::memory_order_release);
}

extern "C" {

// The options are 0 or REG_OPTION_OPEN_LINK, as documented; the layer has no links, so the
// latter opens the key itself.
LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  RecordedCall recorded("RegOpenKeyExA", key, subKey, access, nullptr, 0, 0, result);
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options & ~static_cast<DWORD>(REG_OPTION_OPEN_LINK)) return ERROR_INVALID_PARAMETER;
  if (native::CallFails("RegOpenKeyExA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM parentAccess;
  // parentAccess is not used further: the new handle gets the rights asked for, whatever rights
  // the given handle has.
  std::shared_ptr<Key> current = Resolve(registry, key, &parentAccess);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  for (const std::string& part : InView(key, SplitPath(subKey), access)) {
    current = FindSubkey(*current, part);
    if (!current) return ERROR_FILE_NOT_FOUND;
  }
  // Tested after the walk, so a missing key gives ERROR_FILE_NOT_FOUND even when change rights are
  // asked for. A standard user can open a machine key with KEY_READ but not with KEY_SET_VALUE.
  if ((access & kChangeRights) && Protected(registry, *current)) return ERROR_ACCESS_DENIED;
  *result = NewHandle(registry, current, access);
  return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR, DWORD, REGSAM access,
                            LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  RecordedCall recorded("RegCreateKeyExA", key, subKey, access, nullptr, 0, GivenPointers({disposition}), result);
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (reserved != 0) return ERROR_INVALID_PARAMETER;
  if (native::CallFails("RegCreateKeyExA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM parentAccess;
  std::shared_ptr<Key> current = Resolve(registry, key, &parentAccess);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  bool created = false;
  for (const std::string& part : InView(key, SplitPath(subKey), access)) {
    // Checked for each part, existing or not, and before the lookup.
    if (native::Utf16Length(part.data(), part.size()) > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Key> next = FindSubkey(*current, part);
    if (!next) {
      // The handle's right matters for the first missing part; whatever follows lies beneath a key
      // that this call has just made. For A\B\C with A present, the right is tested at B and not
      // again at C.
      if (!created && !HasRight(parentAccess, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      if (Protected(registry, *current)) return ERROR_ACCESS_DENIED;
      next = AddSubkey(*current, part);
      created = true;
    }
    current = next;
  }
  // Needed for a path that exists in full, where the loop had nothing to create and so did not
  // test protection.
  if ((access & kChangeRights) && Protected(registry, *current)) return ERROR_ACCESS_DENIED;
  // One added part is enough to report REG_CREATED_NEW_KEY.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(registry, current, access);
  return ERROR_SUCCESS;
}

// A failed close leaves nothing that the caller could close again: an injected failure still
// gives the handle up, so a caller that treats the handle as gone leaks nothing.
LONG WINAPI RegCloseKey(HKEY key) {
  RecordedCall recorded("RegCloseKey", key, nullptr, 0, nullptr, 0, 0);
  bool fails = native::CallFails("RegCloseKey");
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  // Predefined handles are not in the set, so they must be answered before the erase below, and
  // they remain usable after a close.
  if (IsPredefined(key)) return fails ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
  OpenKey* open = reinterpret_cast<OpenKey*>(key);
  // Erasing by address doubles as the validity test: a second close of the same handle finds
  // nothing and does not reach the delete.
  if (!registry.handles.erase(open)) return ERROR_INVALID_HANDLE;
  delete open;
  --native::Counters().openKeys;
  return fails ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  RecordedCall recorded("RegDeleteKeyA", key, subKey, 0, nullptr, 0, 0);
  if (!subKey) return ERROR_INVALID_PARAMETER;
  if (native::CallFails("RegDeleteKeyA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM access;
  std::shared_ptr<Key> current = Resolve(registry, key, &access);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  // There is no access argument here and so no InView: the 32-bit twin of a class key has to be
  // named with its Wow6432Node part.
  std::vector<std::string> parts = SplitPath(subKey);
  for (const std::string& part : parts) {
    current = FindSubkey(*current, part);
    if (!current) return ERROR_FILE_NOT_FOUND;
  }
  // An empty path selects the key of the handle itself, which can therefore be a root.
  if (!current->parent) return ERROR_ACCESS_DENIED;  // a predefined root
  // Refusing a key with subkeys keeps their parent pointers valid; a caller that wants a whole
  // branch gone deletes it from the leaves up.
  if (!current->subkeys.empty() || Protected(registry, *current)) return ERROR_ACCESS_DENIED;
  Key* parent = current->parent;
  current->deleted = true;
  // Finds the key by identity. The local shared pointer keeps it alive through the erase, and open
  // handles keep it alive beyond that.
  parent->subkeys.erase(std::find(parent->subkeys.begin(), parent->subkeys.end(), current));
  return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
  RecordedCall recorded("RegDeleteValueA", key, valueName, 0, nullptr, 0, 0);
  if (native::CallFails("RegDeleteValueA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM access;
  std::shared_ptr<Key> current = Resolve(registry, key, &access);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  if (!HasRight(access, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  Value* value = FindValue(*current, valueName);
  if (!value) return ERROR_FILE_NOT_FOUND;
  // The pointer's distance from the start gives the index. Later values move down by one, so a
  // caller that deletes while enumerating should ask for the same index again.
  current->values.erase(current->values.begin() + (value - current->values.data()));
  return ERROR_SUCCESS;
}

// No failure touches the data buffer; a short buffer gives ERROR_MORE_DATA with the size needed.
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD dataSize) {
  RecordedCall recorded("RegQueryValueExA", key, valueName, 0, nullptr, dataSize ? *dataSize : 0,
                        GivenPointers({reserved, type, data, dataSize}));
  // A size without a buffer is allowed and asks how many bytes the value has.
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  if (native::CallFails("RegQueryValueExA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM access;
  std::shared_ptr<Key> current = Resolve(registry, key, &access);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  if (!HasRight(access, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Value* value = FindValue(*current, valueName);
  if (!value) return ERROR_FILE_NOT_FOUND;
  // Set before the size is compared, so the caller learns the type with ERROR_MORE_DATA too.
  if (type) *type = value->type;
  DWORD size = static_cast<DWORD>(value->data.size());
  // With 10 bytes stored and room for 4, the first 4 bytes are copied, *dataSize becomes 10 and
  // the call gives ERROR_MORE_DATA.
  if (data && *dataSize < size) {
    // Windows leaves the buffer's content undefined then: the layer puts in the head of the data,
    // as Windows does for binary values, so that a caller that relies on it being untouched fails.
    if (*dataSize) std::memcpy(data, value->data.data(), *dataSize);
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data && size) std::memcpy(data, value->data.data(), size);
  if (dataSize) *dataSize = size;
  return ERROR_SUCCESS;
}

// The reserved argument must be 0, as documented.
LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
  RecordedCall recorded("RegSetValueExA", key, valueName, type, data, dataSize, 0);
  // Null data with a size of 0 is accepted and stores an empty value.
  if ((!data && dataSize) || reserved != 0) return ERROR_INVALID_PARAMETER;
  if (native::CallFails("RegSetValueExA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM access;
  std::shared_ptr<Key> current = Resolve(registry, key, &access);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  if (!HasRight(access, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // An existing value is overwritten in place, so it keeps its position in the enumeration and the
  // spelling of its name.
  Value* value = FindValue(*current, valueName);
  if (!value) {
    current->values.push_back(Value{valueName ? valueName : "", type, {}});
    // Taken after push_back, which may move the vector's elements.
    value = &current->values.back();
  }
  value->type = type;
  // The bytes are stored as given, whatever the type: no terminator is added to a string.
  value->data.assign(data, data + dataSize);
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR keyClass,
                          LPDWORD classChars, PFILETIME lastWriteTime) {
  // The nullptr stands for the unnamed reserved parameter, so keyClass keeps bit 3.
  RecordedCall recorded("RegEnumKeyExA", key, nullptr, index, nullptr, nameChars ? *nameChars : 0,
                        GivenPointers({name, nameChars, nullptr, keyClass, classChars, lastWriteTime}));
  if (!name || !nameChars) return ERROR_INVALID_PARAMETER;
  if (native::CallFails("RegEnumKeyExA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM access;
  std::shared_ptr<Key> current = Resolve(registry, key, &access);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  if (!HasRight(access, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (index >= current->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& subkey = current->subkeys[index]->name;
  // The size counts the terminator on entry but not on return: "Software" needs 9 and reports 8. A
  // short buffer leaves all outputs as they were.
  if (subkey.size() + 1 > *nameChars) return ERROR_MORE_DATA;
  std::memcpy(name, subkey.c_str(), subkey.size() + 1);
  *nameChars = static_cast<DWORD>(subkey.size());
  // Keys store no class, so an empty one is reported, written when the buffer has room for its
  // terminator.
  if (keyClass && classChars && *classChars) keyClass[0] = '\0';
  if (classChars) *classChars = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameChars, LPDWORD reserved,
                          LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  RecordedCall recorded("RegEnumValueA", key, nullptr, index, nullptr, valueNameChars ? *valueNameChars : 0,
                        GivenPointers({valueName, valueNameChars, reserved, type, data, dataSize}));
  if (!valueName || !valueNameChars || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  if (native::CallFails("RegEnumValueA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM access;
  std::shared_ptr<Key> current = Resolve(registry, key, &access);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  if (!HasRight(access, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (index >= current->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& value = current->values[index];
  // Both sizes are tested before anything is copied. A short name buffer changes nothing, and a
  // short data buffer changes *dataSize alone, so the caller can retry with the same index.
  if (value.name.size() + 1 > *valueNameChars) return ERROR_MORE_DATA;
  DWORD size = static_cast<DWORD>(value.data.size());
  if (data && *dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  std::memcpy(valueName, value.name.c_str(), value.name.size() + 1);
  *valueNameChars = static_cast<DWORD>(value.name.size());
  if (type) *type = value.type;
  // An empty value is skipped, since its vector may have no storage to copy from.
  if (data && size) std::memcpy(data, value.data.data(), size);
  if (dataSize) *dataSize = size;
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys,
                             LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values,
                             LPDWORD maxValueNameChars, LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes,
                             PFILETIME lastWriteTime) {
  RecordedCall recorded("RegQueryInfoKeyA", key, nullptr, 0, nullptr, 0,
                        GivenPointers({keyClass, classChars, nullptr, subKeys, maxSubKeyChars, maxClassChars, values,
                                       maxValueNameChars, maxValueBytes, securityDescriptorBytes, lastWriteTime}));
  // There is no argument check before this, because each output is optional and is written if its
  // pointer is given.
  if (native::CallFails("RegQueryInfoKeyA")) return ERROR_ACCESS_DENIED;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  REGSAM access;
  std::shared_ptr<Key> current = Resolve(registry, key, &access);
  if (!current) return ERROR_INVALID_HANDLE;
  if (current->deleted) return ERROR_KEY_DELETED;
  if (!HasRight(access, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (keyClass && classChars && *classChars) keyClass[0] = '\0';
  if (classChars) *classChars = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(current->subkeys.size());
  // The longest name is measured without its terminator, so a caller adds 1 to size a buffer for
  // RegEnumKeyExA. In a fresh machine root, "Software" and "System" give 8.
  if (maxSubKeyChars) {
    std::size_t longest = 0;
    for (auto& subkey : current->subkeys) longest = std::max(longest, subkey->name.size());
    *maxSubKeyChars = static_cast<DWORD>(longest);
  }
  if (maxClassChars) *maxClassChars = 0;
  if (values) *values = static_cast<DWORD>(current->values.size());
  // One pass serves both maximums. They are taken separately, so the longest name and the largest
  // data may come from different values, and both are 0 for a key without values.
  if (maxValueNameChars || maxValueBytes) {
    std::size_t longestName = 0, largest = 0;
    for (const Value& value : current->values) {
      longestName = std::max(longestName, value.name.size());
      largest = std::max(largest, value.data.size());
    }
    if (maxValueNameChars) *maxValueNameChars = static_cast<DWORD>(longestName);
    if (maxValueBytes) *maxValueBytes = static_cast<DWORD>(largest);
  }
  if (securityDescriptorBytes) *securityDescriptorBytes = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

}  // extern "C"
