// The loader: in-process modules registered by name, DllMain at first load and last free,
// LoadLibrary(Ex)A and FreeLibrary, exports by name, GetModuleHandleA, GetModuleHandleExA (and the
// resident kernel32.dll that exports it) and GetModuleFileNameA.
// The modules' resources are in resources.cpp.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "../../testhooks.h"
#include "../faults/layer.h"
#include "moduletable.h"

namespace native {

Loader& TheLoader() {
  static Loader* loader = new Loader;
  return *loader;
}

ModuleHandle* Live(HMODULE module) {
  Loader& loader = TheLoader();
  if (!module) return &loader.programHandle;
  ModuleHandle* handle = reinterpret_cast<ModuleHandle*>(module);
  if (handle == &loader.programHandle || loader.handles.count(handle)) return handle;
  // A resident module's handle is valid without any load.
  for (auto& code : loader.codeHandles) {
    if (code.get() == handle && code->module->resident) return handle;
  }
  return nullptr;
}

namespace {

std::string BaseName(const char* fileName) {
  std::string name(fileName);
  std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return name;
}

bool SameFileName(const std::string& a, const std::string& b) {
  return CompareNoCase(a.c_str(), b.c_str()) == 0 ||
         CompareNoCase((a + ".dll").c_str(), b.c_str()) == 0 ||
         CompareNoCase(a.c_str(), (b + ".dll").c_str()) == 0;
}

Module* FindModule(Loader& loader, const char* fileName) {
  std::string base = BaseName(fileName);
  for (auto& module : loader.modules) {
    if (SameFileName(BaseName(module->fileName.c_str()), base)) return module.get();
  }
  return nullptr;
}

ModuleHandle* CodeHandleOf(Loader& loader, Module* module) {
  for (auto& handle : loader.codeHandles) {
    if (handle->module == module) return handle.get();
  }
  loader.codeHandles.push_back(std::make_unique<ModuleHandle>(ModuleHandle{module, false}));
  return loader.codeHandles.back().get();
}

// The running program's Windows file name, as GetModuleFileNameA(NULL) reports it.
std::string ProgramPath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "Z:\\program.exe";
  buffer[length] = '\0';
  return testhooks::WindowsPathFromNative(buffer);
}

}  // namespace

}  // namespace native

using native::Loader;
using native::Module;
using native::ModuleHandle;
using native::TheLoader;

namespace {
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR up to LOAD_LIBRARY_SEARCH_DEFAULT_DIRS.
constexpr DWORD kSearchFlags = 0x00001F00;
std::atomic<bool> g_loaderKnowsSearchFlags{true};
}  // namespace

static native::ResetRegistration g_resetModules([] {
  g_loaderKnowsSearchFlags = true;
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  for (auto& module : loader.modules) {
    if (module->resident) {
      module->loadCount = 0;
      continue;
    }
    if (native::IsLoaded(*module) && module->dllMain) {
      module->loadCount = 0;
      module->pinned = false;
      module->dllMain(reinterpret_cast<HINSTANCE>(native::CodeHandleOf(loader, module.get())), DLL_PROCESS_DETACH,
                      nullptr);
    }
    module->loadCount = 0;
    module->pinned = false;
    module->path.clear();
  }
  loader.loadRequests.clear();
  for (ModuleHandle* handle : loader.handles) {
    if (handle->asData) delete handle;
  }
  loader.handles.clear();
});

namespace testhooks {

void RegisterNativeModule(const char* fileName, DllMainFunction dllMain, const ModuleExport* exports,
                          const char* resourceFile) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  Module* module = native::FindModule(loader, fileName);
  if (!module) {
    loader.modules.push_back(std::make_unique<Module>());
    module = loader.modules.back().get();
  }
  module->fileName = fileName;
  module->dllMain = dllMain;
  module->exports.clear();
  for (const ModuleExport* row = exports; row && row->name; ++row) module->exports.push_back(*row);
  module->resourceFile = resourceFile ? resourceFile : "";
  module->resourcesRead = false;
  module->resources.clear();
  module->resourceBytes.clear();
}

void UnregisterNativeModule(const char* fileName) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  for (auto it = loader.modules.begin(); it != loader.modules.end(); ++it) {
    if (native::SameFileName(native::BaseName((*it)->fileName.c_str()), native::BaseName(fileName))) {
      (*it)->exports.clear();
      (*it)->dllMain = nullptr;
      (*it)->fileName = "<unregistered>";
      return;
    }
  }
}

void SetLoaderKnowsSearchFlags(bool known) { g_loaderKnowsSearchFlags = known; }

std::vector<LibraryLoadRequest> LibraryLoadRequests() {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  return loader.loadRequests;
}

}  // namespace testhooks

extern "C" {

HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD flags) {
  if (fileName) {
    Loader& loader = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(loader.lock);
    loader.loadRequests.push_back(testhooks::LibraryLoadRequest{fileName, flags});
  }
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((flags & kSearchFlags) && !g_loaderKnowsSearchFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (native::CallFails(flags & LOAD_LIBRARY_AS_DATAFILE ? "LoadLibraryExA" : "LoadLibraryA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  Module* module = native::FindModule(loader, fileName);
  bool asData =
      (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  // The layer's modules have no files: a loaded module lives at the path it was loaded from, and a
  // path with a directory names it only there, as a file in another folder is another file.
  if (module && module->loadCount > 0 && native::BaseName(fileName).size() != std::strlen(fileName) &&
      native::CompareNoCase(module->path.c_str(), fileName) != 0) {
    module = nullptr;
  }
  if (!module) {
    // A data-file load only opens the file, so a missing one is reported as a missing file.
    SetLastError(asData ? ERROR_FILE_NOT_FOUND : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (asData) {
    ModuleHandle* data = new ModuleHandle{module, true};
    loader.handles.insert(data);
    ++native::Counters().loadedModules;
    return reinterpret_cast<HMODULE>(data);
  }
  ModuleHandle* code = native::CodeHandleOf(loader, module);
  loader.handles.insert(code);
  ++native::Counters().loadedModules;
  const bool mapped = native::IsLoaded(*module);
  ++module->loadCount;
  if (!mapped) {
    std::string base = native::BaseName(fileName);
    module->path = base.size() == std::strlen(fileName) ? "C:\\windows\\system32\\" + base : std::string(fileName);
    if (module->dllMain && !module->dllMain(reinterpret_cast<HINSTANCE>(code), DLL_PROCESS_ATTACH, nullptr)) {
      module->loadCount = 0;
      --native::Counters().loadedModules;
      SetLastError(1114);  // ERROR_DLL_INIT_FAILED
      return nullptr;
    }
  }
  return reinterpret_cast<HMODULE>(code);
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) { return LoadLibraryExA(fileName, nullptr, 0); }

BOOL WINAPI FreeLibrary(HMODULE handle) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  ModuleHandle* live = handle ? native::Live(handle) : nullptr;
  if (!live || live == &loader.programHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (live->asData) {
    --native::Counters().loadedModules;
    loader.handles.erase(live);
    delete live;
    return TRUE;
  }
  Module* module = live->module;
  // Pinned or resident without a reference left: there is nothing to give back, and yet success.
  if (module->loadCount == 0) return TRUE;
  --native::Counters().loadedModules;
  // A pinned or resident module stays mapped whatever its count, as on Windows.
  if (--module->loadCount == 0 && !native::IsLoaded(*module)) {
    if (module->dllMain) module->dllMain(reinterpret_cast<HINSTANCE>(live), DLL_PROCESS_DETACH, nullptr);
    loader.handles.erase(live);
  }
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR procName) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  ModuleHandle* live = native::Live(handle);
  if (!live || live->asData) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (native::CallFails("GetProcAddress")) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  for (const testhooks::ModuleExport& row : live->module->exports) {
    if (!IS_INTRESOURCE(procName) && std::strcmp(row.name, procName) == 0) return row.function;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  if (!moduleName) return reinterpret_cast<HMODULE>(&loader.programHandle);
  Module* module = native::FindModule(loader, moduleName);
  if (!module || !native::IsLoaded(*module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(native::CodeHandleOf(loader, module));
}

// As Windows documents it: PIN keeps the module until the process ends whatever FreeLibrary does,
// UNCHANGED_REFCOUNT leaves the count as it is, neither flag adds a reference; PIN with
// UNCHANGED_REFCOUNT, an unknown flag or a null out pointer is ERROR_INVALID_PARAMETER.
BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* out) {
  constexpr DWORD kKnownFlags = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = nullptr;
  if ((flags & ~kKnownFlags) || ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) &&
                                 (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  Module* module = nullptr;
  if (!moduleName) {
    module = &loader.program;
  } else if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    ModuleHandle* live = native::Live(reinterpret_cast<HMODULE>(const_cast<char*>(moduleName)));
    if (live && !live->asData) module = live->module;
  } else {
    module = native::FindModule(loader, moduleName);
  }
  if (!module || (module != &loader.program && !native::IsLoaded(*module))) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (module == &loader.program) {
    *out = reinterpret_cast<HMODULE>(&loader.programHandle);
    return TRUE;
  }
  ModuleHandle* code = native::CodeHandleOf(loader, module);
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) {
    // The pin holds the module for the process: counted once, as one module never freed.
    if (!module->pinned) ++native::Counters().loadedModules;
    module->pinned = true;
  } else if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    ++module->loadCount;
    ++native::Counters().loadedModules;
  }
  loader.handles.insert(code);
  *out = reinterpret_cast<HMODULE>(code);
  return TRUE;
}

// Copies at most size - 1 characters and terminates; a cut name sets ERROR_INSUFFICIENT_BUFFER
// and returns size, as Windows does (size 0: nothing is copied and 0 returned). A failure leaves
// the buffer as it was.
DWORD WINAPI GetModuleFileNameA(HMODULE handle, LPSTR fileName, DWORD size) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  ModuleHandle* live = native::Live(handle);
  if (!live || live->asData || (live != &loader.programHandle && !native::IsLoaded(*live->module))) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (native::CallFails("GetModuleFileNameA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::string path = live == &loader.programHandle ? native::ProgramPath() : live->module->path;
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);  // cut to no character at all
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE handle) { return native::Live(handle) ? TRUE : FALSE; }

}  // extern "C"

namespace {

// kernel32.dll is part of every process: loaded from the start, in the system directory, never
// unloaded. Its exports are those that the library looks up at run time.
const testhooks::ModuleExport kKernelExports[] = {
    {"GetModuleHandleExA", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetModuleHandleExA))},
    {nullptr, nullptr},
};

const struct KernelModule {
  KernelModule() {
    testhooks::RegisterNativeModule("kernel32.dll", nullptr, kKernelExports, nullptr);
    Loader& loader = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(loader.lock);
    Module* module = native::FindModule(loader, "kernel32.dll");
    module->resident = true;
    module->path = "C:\\windows\\system32\\kernel32.dll";
  }
} g_kernelModule;

}  // namespace
