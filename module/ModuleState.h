// The one module record of the library, its class table and its termination list.
#pragma once

#include "../platform/win32.h"
#include "RegisterFlag.h"

typedef HRESULT (*InstanceCreatorFunction)(IUnknown* outer, REFIID iid, void** out);
typedef HRESULT (*ClassObjectCreatorFunction)(InstanceCreatorFunction instanceCreator, REFIID iid, void** out);
typedef HRESULT (*UpdateRegistryFunction)(BOOL registerClass);
typedef const char* (*DescriptionFunction)();
typedef void (*ClassInitTermFunction)(BOOL starting);
typedef void (*TermFunction)(void* argument);

// The flag of a classInitTerm, by name.
constexpr BOOL kStarting = TRUE;
constexpr BOOL kEnding = FALSE;

// One category of a class: kind 1 = implemented, any other non-zero kind = required, 0 ends a map.
struct CategoryMapEntry {
  LONG kind;
  const CATID* category;
};
typedef const CategoryMapEntry* (*CategoryMapFunction)();

// One row of the class table; a row whose classId is null ends the table. Rows are written with
// the helpers of ClassRow.h, which name each choice.
struct ObjectMapEntry {
  // The class's identifier; null ends the table.
  const CLSID* classId;
  // Writes (TRUE) or removes (FALSE) the class's registry entries; registration calls it for
  // every row that description does not pass over.
  UpdateRegistryFunction updateRegistry;
  // Builds the class object around instanceCreator; null: the class object is never handed out.
  ClassObjectCreatorFunction classObjectCreator;
  // Builds one instance, plain or aggregated; the class object keeps it and calls it.
  InstanceCreatorFunction instanceCreator;
  // The cached class object, null until first asked for; the row owns one reference while set.
  IUnknown* classObject;
  // Null, or a function returning null: the library registers the class. A function returning
  // text: both registration walks pass the row over (the class is registered by someone else).
  DescriptionFunction description;
  // Null, or a function returning null: no component categories. Otherwise the class's map.
  CategoryMapFunction categoryMap;
  // Called with TRUE at attach and FALSE at detach for every row, without a test for null.
  ClassInitTermFunction classInitTerm;
};

struct TermFunctionNode {
  TermFunction function;
  void* argument;
  TermFunctionNode* next;  // the next older node
};

// The layout tag of ModuleState: rows carry every field above, categoryMap included.
constexpr DWORD kModuleStateSize = 132;

struct ModuleState {
  DWORD size;
  HINSTANCE instance;         // this library: every resource load and every lookup of its file name
  HINSTANCE typeLibInstance;  // the module whose file holds the type library
  ObjectMapEntry* objectMap;
  LONG lockCount;  // reasons to stay loaded; changed only with InterlockedIncrement/Decrement
  CRITICAL_SECTION moduleLock;       // termination-list insertion, one-time type-information load
  CRITICAL_SECTION classObjectLock;  // lazy creation of class objects
  TermFunctionNode* termList;        // newest first
};

// The module record of this process, set at process attach.
extern ModuleState* activeModule;

// Fills the record: always S_OK.
HRESULT InitModule(ModuleState* state, ObjectMapEntry* objectMap, HINSTANCE instance);
// Releases the cached class objects, deletes the locks, runs the termination list newest first.
HRESULT TermModule(ModuleState* state);
// S_OK, or E_OUTOFMEMORY with the list unchanged. A function added twice runs twice.
HRESULT AddTermFunction(ModuleState* state, TermFunction function, void* argument);
// The cached class object of clsid, created on first request; *out is null after every failure.
HRESULT GetModuleClassObject(ModuleState* state, REFCLSID clsid, REFIID iid, void** out);
// lockCount read atomically.
LONG ReadLockCount(const ModuleState* state);
