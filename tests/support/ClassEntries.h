// What the registry script of each class of the class table leaves under HKEY_CLASSES_ROOT, line
// by line as DumpTree writes it: one table, keyed by class, for every registration test. A class
// that the library registers and this table does not know fails those tests.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

// One key that a class's script writes beneath HKEY_CLASSES_ROOT, with everything beneath it.
struct ExpectedKey {
  std::string key;
  std::vector<std::string> entries;  // in DumpTree's order, or sorted when inAnyOrder
  bool inAnyOrder;                   // compared sorted: the script's order is not the registry's
};

struct ExpectedClass {
  const CLSID* classId;
  const char* name;     // for messages
  WORD scriptResource;  // its REGISTRY resource
  // Its keys for a library file at `module`.
  std::vector<ExpectedKey> (*keys)(const std::string& module);
};

// One row per class that the library registers itself.
const std::vector<ExpectedClass>& ExpectedClasses();
// The row of `classId`, or null.
const ExpectedClass* FindExpectedClass(const CLSID& classId);

// The expected rows of the classes that the class table registers (the rows whose description
// does not pass them over), in the table's order. A row of the class table without one here is
// a test failure that names the row.
std::vector<const ExpectedClass*> ExpectedClassesOfTheTable();
// Every key of every class that the class table registers.
std::vector<ExpectedKey> ExpectedKeysOfTheTable(const std::string& module);

// Expects each of `keys` beneath HKEY_CLASSES_ROOT to hold exactly its entries.
void ExpectKeys(const std::vector<ExpectedKey>& keys);
// True when none of `keys` exists beneath HKEY_CLASSES_ROOT.
bool NoneOfTheKeys(const std::vector<ExpectedKey>& keys);

extern const char kZAVExtensionClassKey[];  // CLSID\{6A1D4E22-...}
extern const char kZAVExtensionProgId[];
extern const char kZAVExtensionIndependentProgId[];

std::vector<std::string> SortedLines(std::vector<std::string> lines);
