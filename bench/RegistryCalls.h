// A recorded sequence of registry calls and its replay: the floor that a registry script's run
// is measured against. The same record serves the native layer's hook and the wrapper that the
// Windows benchmark puts into its own import table.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

enum class RegistryFunction {
  OpenKeyEx, CreateKeyEx, CloseKey, DeleteKey, DeleteValue, QueryValueEx, SetValueEx, EnumKeyEx, EnumValue,
  QueryInfoKey,
};

// One call with its arguments; handles are slots of the replay, so that the handles the replay
// opens stand in for the ones the recording saw.
struct RegistryCall {
  RegistryFunction function;
  HKEY key;        // a predefined key, used as it is when keySlot is negative
  int keySlot;     // the call's key is the handle stored in this slot
  int resultSlot;  // an open or create stores its handle here; -1 otherwise
  bool hasName;
  std::string name;  // subkey or value name
  DWORD number;      // access, enumeration index or value type
  std::vector<BYTE> data;
  DWORD size;     // the buffer size that an enumeration or query was given
  DWORD outputs;  // bit i: the i-th pointer parameter after the key (and index) was given
};

// The registry's functions as the replay calls them: the real ones, never a recording wrapper.
struct RegistryFunctions {
  decltype(&RegOpenKeyExA) openKeyEx;
  decltype(&RegCreateKeyExA) createKeyEx;
  decltype(&RegCloseKey) closeKey;
  decltype(&RegDeleteKeyA) deleteKey;
  decltype(&RegDeleteValueA) deleteValue;
  decltype(&RegQueryValueExA) queryValueEx;
  decltype(&RegSetValueExA) setValueEx;
  decltype(&RegEnumKeyExA) enumKeyEx;
  decltype(&RegEnumValueA) enumValue;
  decltype(&RegQueryInfoKeyA) queryInfoKey;
};
// The functions this program calls the registry through; take them before any wrapper is set.
RegistryFunctions CurrentRegistryFunctions();

// Turns calls seen with real handles into a replayable log.
class RegistryCallLog {
 public:
  // Appends one call; `result` is the handle an open or create returned (null on failure).
  void Add(RegistryFunction function, HKEY key, LPCSTR name, DWORD number, const BYTE* data, DWORD size,
           DWORD outputs, HKEY result);
  const std::vector<RegistryCall>& calls() const { return calls_; }
  int slots() const { return nextSlot_; }
  // The count of each function, for the report: "RegOpenKeyExA x12, ...".
  std::string Summary() const;

 private:
  int SlotOf(HKEY key) const;
  std::vector<RegistryCall> calls_;
  std::vector<std::pair<HKEY, int>> open_;  // recorded handle -> its slot, newest last
  int nextSlot_ = 0;
};

// Makes every call of the log again, in order, through `functions`.
void ReplayRegistryCalls(const RegistryCallLog& log, const RegistryFunctions& functions);

// The name of a function of the log, as the platform names it.
const char* RegistryFunctionName(RegistryFunction function);
// The function of a platform name, for the native layer's records; false for another name.
bool RegistryFunctionFromName(const char* name, RegistryFunction* function);
