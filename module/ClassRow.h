// Helpers that write a class-table row by what it means, so that a reader of a table sees each
// choice by name instead of a column of nulls.
#pragma once

#include "ClassFactory.h"
#include "ModuleState.h"

// The description of a class that this library registers: both registration walks take the row.
inline const char* RegisteredByThisLibrary() { return nullptr; }
// The category map of a class that belongs to no component category.
inline const CategoryMapEntry* NoCategories() { return nullptr; }
// The start and end of a class that needs nothing at attach and detach.
inline void NoClassInitTerm(BOOL) {}

// A class that registers itself through `updateRegistry` (usually a script resource, see
// registration/RegistryResource.h), is handed out through the library's class factory and
// builds its instances with `instanceCreator`.
constexpr ObjectMapEntry RegisteredClass(const CLSID* classId, UpdateRegistryFunction updateRegistry,
                                         InstanceCreatorFunction instanceCreator) {
  return ObjectMapEntry{classId,       updateRegistry, CreateClassFactory, instanceCreator, nullptr,
                        RegisteredByThisLibrary, NoCategories, NoClassInitTerm};
}

// The same, for a class that needs `classInitTerm` at attach (TRUE) and detach (FALSE).
constexpr ObjectMapEntry RegisteredClass(const CLSID* classId, UpdateRegistryFunction updateRegistry,
                                         InstanceCreatorFunction instanceCreator, ClassInitTermFunction classInitTerm) {
  return ObjectMapEntry{classId,       updateRegistry, CreateClassFactory, instanceCreator, nullptr,
                        RegisteredByThisLibrary, NoCategories, classInitTerm};
}

// The all-null row that ends every class table.
constexpr ObjectMapEntry EndOfClassTable() {
  return ObjectMapEntry{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}
