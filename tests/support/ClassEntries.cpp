/*
 * Holds the registry lines that each known class should leave behind and compares them with what
 * DumpTree reads. The expected rows are found by walking the library's object map and looking up
 * each CLSID, so a class added there needs a row here. ExpectedKeysOfTheTable turns those rows
 * into keys for one module path, in a form that ExpectKeys and NoneOfTheKeys take.
 */
#include "support/ClassEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "module/ClassTable.h"
#include "product/Identifiers.h"
#include "resources/resource.h"
#include "support/RegistryDump.h"

const char kZAVExtensionClassKey[] = "CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}";
const char kZAVExtensionProgId[] = "ZAVAbout.ZAVExtension.1";
const char kZAVExtensionIndependentProgId[] = "ZAVAbout.ZAVExtension";

std::vector<std::string> SortedLines(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

namespace {

// The two ProgID keys are written in the dump's own order: a key, its values, then its subkeys.
// The CLSID key is compared sorted, so its list must pass through SortedLines for as long as its
// flag is true.
std::vector<ExpectedKey> ZAVExtensionKeys(const std::string& module) {
  const std::string c = kZAVExtensionClassKey;
  return {
      {kZAVExtensionProgId,
       {
           "ZAVAbout.ZAVExtension.1",
           "ZAVAbout.ZAVExtension.1|@=S:ZAVExtension Class",
           "ZAVAbout.ZAVExtension.1\\CLSID",
           "ZAVAbout.ZAVExtension.1\\CLSID|@=S:{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}",
       },
       false},
      {kZAVExtensionIndependentProgId,
       {
           "ZAVAbout.ZAVExtension",
           "ZAVAbout.ZAVExtension|@=S:ZAVExtension Class",
           "ZAVAbout.ZAVExtension\\CLSID",
           "ZAVAbout.ZAVExtension\\CLSID|@=S:{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}",
           "ZAVAbout.ZAVExtension\\CurVer",
           "ZAVAbout.ZAVExtension\\CurVer|@=S:ZAVAbout.ZAVExtension.1",
       },
       false},
      {c,
       SortedLines({
           c,
           c + "|@=S:ZAVExtension Class",
           c + "\\InprocServer32",
           c + "\\InprocServer32|@=S:" + module,
           c + "\\InprocServer32|ThreadingModel=S:Apartment",
           c + "\\ProgID",
           c + "\\ProgID|@=S:ZAVAbout.ZAVExtension.1",
           c + "\\Programmable",
           c + "\\TypeLib",
           c + "\\TypeLib|@=S:{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}",
           c + "\\VersionIndependentProgID",
           c + "\\VersionIndependentProgID|@=S:ZAVAbout.ZAVExtension",
       }),
       true},
  };
}

}  // namespace

const std::vector<ExpectedClass>& ExpectedClasses() {
  // Built on the first call and not changed afterwards, so the row pointers that FindExpectedClass
  // hands out stay valid while tests run.
  static const std::vector<ExpectedClass> classes = {
      {&CLSID_ZAVExtension, "ZAVExtension", IDR_ZAVEXTENSION, ZAVExtensionKeys},
  };
  return classes;
}

const ExpectedClass* FindExpectedClass(const CLSID& classId) {
  for (const ExpectedClass& row : ExpectedClasses()) {
    if (IsEqualCLSID(*row.classId, classId)) return &row;
  }
  return nullptr;
}

std::vector<const ExpectedClass*> ExpectedClassesOfTheTable() {
  std::vector<const ExpectedClass*> classes;
  // A row with a null classId ends the map.
  for (const ObjectMapEntry* row = objectMap; row->classId; ++row) {
    if (row->description && row->description()) continue;  // registered by another component
    const ExpectedClass* expected = FindExpectedClass(*row->classId);
    if (!expected) {
      char name[16];
      std::snprintf(name, sizeof(name), "%08lX", static_cast<unsigned long>(row->classId->Data1));
      ADD_FAILURE() << "row " << (row - objectMap) << " of the class table, class {" << name
                    << "-...}, has no expected entries in tests/support/ClassEntries.cpp";
      // The failure is non-fatal and the row is left out, so the classes after it are still
      // checked.
      continue;
    }
    classes.push_back(expected);
  }
  return classes;
}

std::vector<ExpectedKey> ExpectedKeysOfTheTable(const std::string& module) {
  std::vector<ExpectedKey> keys;
  for (const ExpectedClass* expected : ExpectedClassesOfTheTable()) {
    // The vector from keys() is a temporary that lives until the loop ends, so its elements can be
    // moved out instead of copied.
    for (ExpectedKey& key : expected->keys(module)) keys.push_back(std::move(key));
  }
  return keys;
}

void ExpectKeys(const std::vector<ExpectedKey>& keys) {
  for (const ExpectedKey& key : keys) {
    // A missing key dumps as an empty list and so fails the comparison below.
    std::vector<std::string> found = DumpTree(HKEY_CLASSES_ROOT, key.key.c_str());
    // Only the dump is sorted here; `key.entries` must have been sorted when the row was built.
    if (key.inAnyOrder) found = SortedLines(found);
    EXPECT_EQ(found, key.entries) << key.key;
  }
}

bool NoneOfTheKeys(const std::vector<ExpectedKey>& keys) {
  for (const ExpectedKey& key : keys) {
    // One key that is still there decides the answer; an empty list gives true.
    if (KeyExists(HKEY_CLASSES_ROOT, key.key.c_str())) return false;
  }
  return true;
}
