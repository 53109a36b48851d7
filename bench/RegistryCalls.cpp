/*
 * Records registry calls in a form that can be made again, and makes them again through a table of
 * function pointers. Add replaces real handles with slot numbers, handed out when an open or
 * create yields a handle; ReplayRegistryCalls keeps an array indexed by those slots and fills it
 * with the handles its own calls return. The recorded order has to be kept, since a slot can be
 * used only after the call that fills it. The replay ignores the status codes of its calls.
 */
#include "bench/RegistryCalls.h"

#include <cstring>
#include <map>

namespace {

// Indexed by the value of RegistryFunction, so the order has to match that of the enumerators.
const char* const kNames[] = {
    "RegOpenKeyExA", "RegCreateKeyExA", "RegCloseKey",   "RegDeleteKeyA", "RegDeleteValueA",
    "RegQueryValueExA", "RegSetValueExA", "RegEnumKeyExA", "RegEnumValueA", "RegQueryInfoKeyA",
};

// For a value query, outputs 12 (binary 1100) has bits 2 and 3 set: data and size are passed, and
// the type pointer is null.
bool Given(const RegistryCall& call, int bit) { return (call.outputs >> bit) & 1; }

}  // namespace

const char* RegistryFunctionName(RegistryFunction function) { return kNames[static_cast<int>(function)]; }

bool RegistryFunctionFromName(const char* name, RegistryFunction* function) {
  for (int i = 0; i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++i) {
    if (std::strcmp(name, kNames[i]) == 0) {
      *function = static_cast<RegistryFunction>(i);
      return true;
    }
  }
  return false;
}

RegistryFunctions CurrentRegistryFunctions() {
  // Filled by position, in the order of the structure's members. RegDeleteKeyA and RegDeleteValueA
  // have the same signature, so the compiler wouldn't notice if those two were swapped.
  return RegistryFunctions{&RegOpenKeyExA,    &RegCreateKeyExA, &RegCloseKey,   &RegDeleteKeyA,
                           &RegDeleteValueA,  &RegQueryValueExA, &RegSetValueExA, &RegEnumKeyExA,
                           &RegEnumValueA,    &RegQueryInfoKeyA};
}

int RegistryCallLog::SlotOf(HKEY key) const {
  // Searched from the newest entry, so that the latest opening counts if a handle value is listed
  // twice.
  for (auto at = open_.rbegin(); at != open_.rend(); ++at) {
    if (at->first == key) return at->second;
  }
  return -1;  // a predefined key, or one this log never saw opened
}

void RegistryCallLog::Add(RegistryFunction function, HKEY key, LPCSTR name, DWORD number, const BYTE* data,
                          DWORD size, DWORD outputs, HKEY result) {
  // The key's slot is looked up before a close removes its entry below; otherwise the close itself
  // would lose its slot.
  RegistryCall call{function, key, SlotOf(key), -1, name != nullptr, name ? name : "", number, {}, size, outputs};
  if (data && size) call.data.assign(data, data + size);
  // The system may give a closed handle's value to a later key. If 0x50 is opened as slot 0,
  // closed and returned again by another open, the second opening gets slot 1.
  if (function == RegistryFunction::CloseKey && call.keySlot >= 0) {
    for (auto at = open_.begin(); at != open_.end(); ++at) {
      if (at->first == key) {
        open_.erase(at);
        break;
      }
    }
  }
  if (result) {
    call.resultSlot = nextSlot_++;
    open_.emplace_back(result, call.resultSlot);
  }
  calls_.push_back(std::move(call));
}

std::string RegistryCallLog::Summary() const {
  // The map sorts by name, so the summary is alphabetical and not in call order.
  std::map<std::string, int> counts;
  for (const RegistryCall& call : calls_) ++counts[RegistryFunctionName(call.function)];
  std::string text;
  for (const auto& [name, count] : counts) {
    if (!text.empty()) text += ", ";
    text += name + " x" + std::to_string(count);
  }
  return text;
}

void ReplayRegistryCalls(const RegistryCallLog& log, const RegistryFunctions& f) {
  // Slots are never reused, so 256 is a limit on all the opens of a log, not on those open at
  // once. Up to there the replay needs no heap memory for its handles.
  HKEY slots[256];
  std::vector<HKEY> more;
  HKEY* handles = slots;
  if (log.slots() > 256) {
    more.resize(log.slots());
    handles = more.data();
  }
  char name[4096];
  BYTE data[4096];
  for (const RegistryCall& call : log.calls()) {
    HKEY key = call.keySlot < 0 ? call.key : handles[call.keySlot];
    LPCSTR text = call.hasName ? call.name.c_str() : nullptr;
    HKEY opened = nullptr;
    switch (call.function) {
      case RegistryFunction::OpenKeyEx:
        f.openKeyEx(key, text, 0, call.number, &opened);
        break;
      case RegistryFunction::CreateKeyEx: {
        DWORD disposition = 0;
        f.createKeyEx(key, text, 0, nullptr, REG_OPTION_NON_VOLATILE, call.number, nullptr, &opened,
                      Given(call, 0) ? &disposition : nullptr);
        break;
      }
      case RegistryFunction::CloseKey:
        f.closeKey(key);
        break;
      case RegistryFunction::DeleteKey:
        f.deleteKey(key, text);
        break;
      case RegistryFunction::DeleteValue:
        f.deleteValue(key, text);
        break;
      case RegistryFunction::QueryValueEx: {
        // A copy, because the call overwrites the size with the actual length and every replay has
        // to start from the recorded one.
        DWORD type = 0, size = call.size;
        f.queryValueEx(key, text, nullptr, Given(call, 1) ? &type : nullptr, Given(call, 2) ? data : nullptr,
                       Given(call, 3) ? &size : nullptr);
        break;
      }
      case RegistryFunction::SetValueEx:
        f.setValueEx(key, text, 0, call.number, call.data.data(), static_cast<DWORD>(call.data.size()));
        break;
      case RegistryFunction::EnumKeyEx: {
        DWORD size = call.size;
        char keyClass[256];
        DWORD classChars = sizeof(keyClass);
        FILETIME lastWrite;
        // Bits 0 to 2 stand for the name, its size and the reserved pointer, which are passed the
        // same way each time; the optional ones start at bit 3.
        f.enumKeyEx(key, call.number, name, &size, nullptr, Given(call, 3) ? keyClass : nullptr,
                    Given(call, 4) ? &classChars : nullptr, Given(call, 5) ? &lastWrite : nullptr);
        break;
      }
      case RegistryFunction::EnumValue: {
        DWORD size = call.size, type = 0, dataSize = sizeof(data);
        f.enumValue(key, call.number, name, &size, nullptr, Given(call, 3) ? &type : nullptr,
                    Given(call, 4) ? data : nullptr, Given(call, 5) ? &dataSize : nullptr);
        break;
      }
      case RegistryFunction::QueryInfoKey: {
        DWORD n[9] = {};
        char keyClass[256];
        DWORD classChars = sizeof(keyClass);
        FILETIME lastWrite;
        // Bit 2 belongs to the reserved parameter, so it is skipped here.
        f.queryInfoKey(key, Given(call, 0) ? keyClass : nullptr, Given(call, 1) ? &classChars : nullptr, nullptr,
                       Given(call, 3) ? &n[0] : nullptr, Given(call, 4) ? &n[1] : nullptr,
                       Given(call, 5) ? &n[2] : nullptr, Given(call, 6) ? &n[3] : nullptr,
                       Given(call, 7) ? &n[4] : nullptr, Given(call, 8) ? &n[5] : nullptr,
                       Given(call, 9) ? &n[6] : nullptr, Given(call, 10) ? &lastWrite : nullptr);
        break;
      }
    }
    // Later calls whose keySlot is this number pick the handle up from here.
    if (call.resultSlot >= 0) handles[call.resultSlot] = opened;
  }
}
