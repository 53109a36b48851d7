// The loader's table of in-process modules, shared by loader.cpp (loading, exports, file names)
// and resources.cpp (each module's .res file); no other part of the layer includes it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../../testhooks.h"
#include "../include/base.h"

namespace native {

struct ResourceName {
  bool isInteger = false;
  WORD id = 0;
  std::string text;  // upper case, for named resources
};

struct Resource {
  ResourceName type;
  ResourceName name;
  WORD language = 0;
  std::size_t offset = 0;
  DWORD size = 0;
};

struct Module {
  std::string fileName;  // as registered
  std::string path;      // full Windows file name of the current load
  testhooks::DllMainFunction dllMain = nullptr;
  std::vector<testhooks::ModuleExport> exports;
  std::string resourceFile;
  bool resourcesRead = false;  // resourceBytes and resources are read at the first look-up
  std::vector<BYTE> resourceBytes;
  std::vector<Resource> resources;
  int loadCount = 0;
  bool pinned = false;    // GetModuleHandleExA with GET_MODULE_HANDLE_EX_FLAG_PIN: loaded until the reset
  bool resident = false;  // part of every process (kernel32.dll): loaded from the start, never freed
};

// Whether the module is mapped: a reference, a pin or residence keeps it.
inline bool IsLoaded(const Module& module) { return module.loadCount > 0 || module.pinned || module.resident; }

// What an HMODULE points at: the module itself (one per module) or a data-file mapping.
struct ModuleHandle {
  Module* module;
  bool asData;
};

struct Loader {
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<Module>> modules;
  std::set<ModuleHandle*> handles;
  std::vector<std::unique_ptr<ModuleHandle>> codeHandles;  // one per module, kept for its life
  std::vector<testhooks::LibraryLoadRequest> loadRequests;  // since the last reset
  Module program;
  ModuleHandle programHandle{&program, false};
};

Loader& TheLoader();
// The handle's entry while it is loaded (null: the program's), or null for any other value.
// The caller holds the loader's lock.
ModuleHandle* Live(HMODULE module);

}  // namespace native
