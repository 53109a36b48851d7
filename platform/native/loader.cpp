// The loader: in-process modules registered by name, DllMain at first load and last free,
// exports by name, and resources read from each module's compiled .res file.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../testhooks.h"
#include "layer.h"
#include "loader.h"

namespace native {
namespace {

// Plays the Windows loader inside one process: modules are registered by name with a DllMain, an
// export table and a .res file, and the Win32 calls find them by base name. A code load shares one
// handle per module and a count that decides when DllMain runs; a data-file load gets a handle of
// its own. Handles are looked up in the loader's set before use, null standing for the program.
// Resources are parsed at the first lookup and then served as pointers into the module's bytes.
// One recursive lock guards the tables, and a registered reset unloads the modules but keeps them
// registered.
struct ResourceName {
  bool isInteger = false;
  WORD id = 0;
  std::string text;  // upper case, for named resources
};

// One entry of a .res file. FindResourceA hands out its address as the HRSRC, so the module's list
// must not change while a caller still uses one.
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
  // Set before the file is opened, so a file that cannot be read is reported once and not tried
  // again until the module is registered anew.
  bool resourcesRead = false;
  std::vector<BYTE> resourceBytes;
  std::vector<Resource> resources;
  // Counts code loads only: DllMain gets its attach when this leaves 0 and its detach when it
  // returns there.
  int loadCount = 0;
};

// What an HMODULE points at: the module itself (one per module) or a data-file mapping.
struct ModuleHandle {
  Module* module;
  bool asData;
};

struct Loader {
  // Recursive because DllMain runs with the lock held and may itself call the loader.
  std::recursive_mutex lock;
  // Held by pointer, so a module keeps its address when the list grows; handles refer to it by
  // that address.
  std::vector<std::unique_ptr<Module>> modules;
  // The handles callers may use now. Data-file handles are owned through this set, code handles by
  // codeHandles below.
  std::set<ModuleHandle*> handles;
  std::vector<std::unique_ptr<ModuleHandle>> codeHandles;  // one per module, kept for its life
  Module program;
  ModuleHandle programHandle{&program, false};
};

Loader& TheLoader() {
  static Loader* loader = new Loader;
  return *loader;
}

// Cuts at the last backslash, slash or colon: "C:\app\one.dll" and "C:one.dll" both give
// "one.dll". The name must not be null.
std::string BaseName(const char* fileName) {
  std::string name(fileName);
  std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return name;
}

// Lets either side leave out the extension, so "version" finds "VERSION.DLL" and the other way
// round.
bool SameFileName(const std::string& a, const std::string& b) {
  return CompareNoCase(a.c_str(), b.c_str()) == 0 ||
         CompareNoCase((a + ".dll").c_str(), b.c_str()) == 0 ||
         CompareNoCase(a.c_str(), (b + ".dll").c_str()) == 0;
}

// The directory asked for plays no part: two paths with the same last component reach the same
// module.
Module* FindModule(Loader& loader, const char* fileName) {
  std::string base = BaseName(fileName);
  for (auto& module : loader.modules) {
    if (SameFileName(BaseName(module->fileName.c_str()), base)) return module.get();
  }
  return nullptr;
}

// Makes the handle at the first request and returns the same one afterwards, so repeated loads of
// a module give equal HMODULEs.
ModuleHandle* CodeHandleOf(Loader& loader, Module* module) {
  for (auto& handle : loader.codeHandles) {
    if (handle->module == module) return handle.get();
  }
  loader.codeHandles.push_back(std::make_unique<ModuleHandle>(ModuleHandle{module, false}));
  return loader.codeHandles.back().get();
}

ModuleHandle* Live(HMODULE module) {
  Loader& loader = TheLoader();
  if (!module) return &loader.programHandle;
  ModuleHandle* handle = reinterpret_cast<ModuleHandle*>(module);
  // The set is searched by address before anything is read through the handle, so one already
  // freed gives null here.
  if (handle == &loader.programHandle || loader.handles.count(handle)) return handle;
  return nullptr;
}

std::string ProgramPath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "Z:\\program.exe";
  // readlink writes no terminator; the size passed above leaves room for this one.
  buffer[length] = '\0';
  return testhooks::WindowsPathFromNative(buffer);
}

// Little-endian: the bytes 34 12 give 0x1234. The callers check that the bytes are there.
WORD ReadWord(const std::vector<BYTE>& bytes, std::size_t at) { return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8)); }
DWORD ReadDword(const std::vector<BYTE>& bytes, std::size_t at) {
  return static_cast<DWORD>(ReadWord(bytes, at)) | (static_cast<DWORD>(ReadWord(bytes, at + 2)) << 16);
}

// Reads a type or name field of a .res header: 0xFFFF and a number, or a UTF-16 string.
bool ReadResourceName(const std::vector<BYTE>& bytes, std::size_t& at, std::size_t end, ResourceName& name) {
  // `at` moves past the field only as far as it was read, and `end` is the header's end, so a name
  // without its terminator fails instead of running into the data.
  if (at + 2 > end) return false;
  if (ReadWord(bytes, at) == 0xFFFF) {
    if (at + 4 > end) return false;
    name.isInteger = true;
    name.id = ReadWord(bytes, at + 2);
    at += 4;
    return true;
  }
  name.isInteger = false;
  name.text.clear();
  for (;;) {
    if (at + 2 > end) return false;
    WORD c = ReadWord(bytes, at);
    at += 2;
    if (c == 0) break;
    // Characters outside ASCII become '?', so names that differ only in such characters compare
    // equal.
    char ascii = c < 0x80 ? static_cast<char>(c) : '?';
    if (ascii >= 'a' && ascii <= 'z') ascii = static_cast<char>(ascii - 32);
    name.text.push_back(ascii);
  }
  return true;
}

void ReadResources(Module& module) {
  if (module.resourcesRead) return;
  module.resourcesRead = true;
  if (module.resourceFile.empty()) return;
  std::ifstream file(module.resourceFile, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "native layer: cannot read resources %s\n", module.resourceFile.c_str());
    return;
  }
  module.resourceBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  const std::vector<BYTE>& bytes = module.resourceBytes;
  std::size_t at = 0;
  // Each entry is two sizes, a header and its data. A malformed entry ends the walk, and the
  // entries before it stay usable.
  while (at + 8 <= bytes.size()) {
    DWORD dataSize = ReadDword(bytes, at);
    DWORD headerSize = ReadDword(bytes, at + 4);
    std::size_t headerEnd = at + headerSize;
    // The lower bound also keeps the walk moving: with both sizes 0 the position would never
    // advance.
    if (headerSize < 8 || headerEnd > bytes.size() || headerEnd + dataSize > bytes.size()) break;
    Resource resource;
    std::size_t field = at + 8;
    if (!ReadResourceName(bytes, field, headerEnd, resource.type) ||
        !ReadResourceName(bytes, field, headerEnd, resource.name))
      break;
    // The names may end off a 4-byte boundary, but the fixed fields start on one: 18 becomes 20,
    // and 16 stays 16.
    field = (field + 3) & ~static_cast<std::size_t>(3);
    // The language follows a 4-byte data version and 2 bytes of memory flags.
    if (field + 16 <= headerEnd) resource.language = ReadWord(bytes, field + 6);
    resource.offset = headerEnd;
    resource.size = dataSize;
    // A .res file opens with an empty entry of type 0, which is a marker and no resource.
    bool emptyHeader = resource.type.isInteger && resource.type.id == 0 && dataSize == 0;
    if (!emptyHeader) module.resources.push_back(resource);
    // The next entry starts on a 4-byte boundary too: a header of 32 bytes with 5 bytes of data
    // ends at 37, so reading goes on at 40.
    at = (headerEnd + dataSize + 3) & ~static_cast<std::size_t>(3);
  }
}

// Takes the three ways Win32 names a resource: a number in the pointer itself, "#12" for the
// number 12, or a text compared without regard to case. The first test must come first, as such a
// pointer cannot be read.
bool Matches(const ResourceName& name, LPCSTR wanted) {
  if (IS_INTRESOURCE(wanted)) return name.isInteger && name.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
  if (wanted[0] == '#') return name.isInteger && name.id == static_cast<WORD>(std::atoi(wanted + 1));
  return !name.isInteger && CompareNoCase(name.text.c_str(), wanted) == 0;
}

}  // namespace

}  // namespace native

using native::Loader;
using native::Module;
using native::ModuleHandle;
using native::TheLoader;

namespace native {

// The pointer belongs to the module and holds until the module is registered again. Null means no
// live handle or no match; the last error is not set here. Of several languages the first entry
// wins.
const BYTE* ResourceData(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  ModuleHandle* handle = Live(module);
  if (!handle) return nullptr;
  ReadResources(*handle->module);
  for (const Resource& resource : handle->module->resources) {
    if (Matches(resource.type, type) && Matches(resource.name, name)) {
      if (size) *size = resource.size;
      return handle->module->resourceBytes.data() + resource.offset;
    }
  }
  return nullptr;
}

}  // namespace native

namespace {
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR up to LOAD_LIBRARY_SEARCH_DEFAULT_DIRS.
constexpr DWORD kSearchFlags = 0x00001F00;
// When false, LoadLibraryExA refuses the search flags with ERROR_INVALID_PARAMETER, which lets a
// test run a caller's fallback.
std::atomic<bool> g_loaderKnowsSearchFlags{true};
}  // namespace

static native::ResetRegistration g_resetModules([] {
  g_loaderKnowsSearchFlags = true;
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  for (auto& module : loader.modules) {
    if (module->loadCount > 0 && module->dllMain) {
      // Zeroed before the call, so a DllMain that frees its own module here does not get a second
      // detach.
      module->loadCount = 0;
      module->dllMain(reinterpret_cast<HINSTANCE>(native::CodeHandleOf(loader, module.get())), DLL_PROCESS_DETACH,
                      nullptr);
    }
    module->loadCount = 0;
    module->path.clear();
  }
  for (ModuleHandle* handle : loader.handles) {
    // Code handles stay with codeHandles and are used again by the next load.
    if (handle->asData) delete handle;
  }
  loader.handles.clear();
});

namespace testhooks {

void RegisterNativeModule(const char* fileName, DllMainFunction dllMain, const ModuleExport* exports,
                          const char* resourceFile) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // Registering a known name fills the same Module anew, so handles already given out still point
  // at it.
  Module* module = native::FindModule(loader, fileName);
  if (!module) {
    loader.modules.push_back(std::make_unique<Module>());
    module = loader.modules.back().get();
  }
  module->fileName = fileName;
  module->dllMain = dllMain;
  module->exports.clear();
  // The table ends at the row with a null name; a null table means no exports.
  for (const ModuleExport* row = exports; row && row->name; ++row) module->exports.push_back(*row);
  module->resourceFile = resourceFile ? resourceFile : "";
  module->resourcesRead = false;
  module->resources.clear();
  module->resourceBytes.clear();
}

// The entry is emptied and renamed but not removed, because handles may still point at it.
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

void SetProgramFileName(const char* windowsPath) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // Left empty, GetModuleFileNameA falls back to the path of the running executable.
  loader.program.path = windowsPath ? windowsPath : "";
}

std::string NativePathFromWindows(const char* windowsPath) {
  std::string path(windowsPath ? windowsPath : "");
  std::string root;
  if (path.size() >= 2 && path[1] == ':') {
    char drive = static_cast<char>(path[0] | 0x20);
    // Drive Z is the native root, and each other drive a directory of its own: with TMPDIR unset,
    // "C:\a\b.txt" becomes "/tmp/zav-drive-c/a/b.txt", while "Z:\a\b.txt" becomes "/a/b.txt".
    if (drive != 'z') {
      const char* temp = std::getenv("TMPDIR");
      root = std::string(temp && *temp ? temp : "/tmp") + "/zav-drive-" + drive;
    }
    path = path.substr(2);
  }
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return root + path;
}

std::string WindowsPathFromNative(const char* nativePath) {
  std::string path = std::string("Z:") + (nativePath ? nativePath : "");
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace testhooks

extern "C" {

HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD flags) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((flags & kSearchFlags) && !g_loaderKnowsSearchFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A test can fail the two kinds of load apart: LOAD_LIBRARY_AS_DATAFILE goes by
  // "LoadLibraryExA", other loads by "LoadLibraryA", whichever function was called.
  if (native::CallFails(flags & LOAD_LIBRARY_AS_DATAFILE ? "LoadLibraryExA" : "LoadLibraryA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  Module* module = native::FindModule(loader, fileName);
  bool asData =
      (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  if (!module) {
    // A data-file load only opens the file, so a missing one is reported as a missing file.
    SetLastError(asData ? ERROR_FILE_NOT_FOUND : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (asData) {
    // Each data-file load gets a new handle that one FreeLibrary deletes; DllMain and the load
    // count are not touched.
    ModuleHandle* data = new ModuleHandle{module, true};
    loader.handles.insert(data);
    ++native::Counters().loadedModules;
    return reinterpret_cast<HMODULE>(data);
  }
  ModuleHandle* code = native::CodeHandleOf(loader, module);
  loader.handles.insert(code);
  ++native::Counters().loadedModules;
  // The count is already 1 while DllMain runs, so a nested load of the same module does not attach
  // it again.
  if (module->loadCount++ == 0) {
    std::string base = native::BaseName(fileName);
    // A bare name is placed in the system directory, "one.dll" becoming
    // "C:\windows\system32\one.dll"; a name with a path is kept. Set before DllMain runs, so
    // DllMain can already ask for it.
    module->path = base.size() == std::strlen(fileName) ? "C:\\windows\\system32\\" + base : std::string(fileName);
    if (module->dllMain && !module->dllMain(reinterpret_cast<HINSTANCE>(code), DLL_PROCESS_ATTACH, nullptr)) {
      // Back to 0, so the next load calls DllMain again.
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
  // Live takes null for the program, so null is sorted out first; the program itself cannot be
  // freed either.
  ModuleHandle* live = handle ? native::Live(handle) : nullptr;
  if (!live || live == &loader.programHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --native::Counters().loadedModules;
  if (live->asData) {
    loader.handles.erase(live);
    delete live;
    return TRUE;
  }
  Module* module = live->module;
  if (module->loadCount > 0 && --module->loadCount == 0) {
    if (module->dllMain) module->dllMain(reinterpret_cast<HINSTANCE>(live), DLL_PROCESS_DETACH, nullptr);
    // Erased after the detach, so the handle is still known while DllMain runs. The object stays
    // in codeHandles for a later load.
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
    // An ordinal is a number in the pointer, so it must be ruled out before strcmp reads it;
    // ordinals find nothing. Names are compared with regard to case.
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
  // A module loaded only as a data file counts as not loaded. The load count stays as it is, so
  // the caller owes no FreeLibrary.
  if (!module || module->loadCount == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(native::CodeHandleOf(loader, module));
}

// Copies at most size - 1 characters and terminates; a cut name sets ERROR_INSUFFICIENT_BUFFER
// and returns size, as Windows does (size 0: nothing is copied and 0 returned). A failure leaves
// the buffer as it was.
DWORD WINAPI GetModuleFileNameA(HMODULE handle, LPSTR fileName, DWORD size) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  ModuleHandle* live = native::Live(handle);
  if (!live || live->asData || (live != &loader.programHandle && live->module->loadCount == 0)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (native::CallFails("GetModuleFileNameA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::string path = live == &loader.programHandle
                         ? (loader.program.path.empty() ? native::ProgramPath() : loader.program.path)
                         : live->module->path;
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);  // cut to no character at all
    return 0;
  }
  // A path of 19 characters needs a size of 20: with 19, 18 characters and the terminator are
  // written and 19 is returned.
  if (path.size() >= size) {
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

// Only checks the handle: the loader sends DllMain no thread notifications that could be switched
// off.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE handle) { return native::Live(handle) ? TRUE : FALSE; }

HRSRC WINAPI FindResourceA(HMODULE handle, LPCSTR name, LPCSTR type) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  ModuleHandle* live = native::Live(handle);
  if (!live) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (native::CallFails("FindResourceA")) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  native::ReadResources(*live->module);
  if (live->module->resources.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Decides between the two errors below: a type that is absent, or a type that is there without
  // this name.
  bool typeFound = false;
  for (native::Resource& resource : live->module->resources) {
    if (!native::Matches(resource.type, type)) continue;
    typeFound = true;
    if (native::Matches(resource.name, name)) return reinterpret_cast<HRSRC>(&resource);
  }
  SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE handle, HRSRC resource) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  ModuleHandle* live = native::Live(handle);
  if (!live || !resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (native::CallFails("LoadResource")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const native::Resource* entry = reinterpret_cast<const native::Resource*>(resource);
  // The entry holds an offset, so `handle` must be of the module the resource was found in. The
  // result points into that module's own bytes, not at a GlobalAlloc block, and the caller has
  // nothing to free.
  return const_cast<BYTE*>(live->module->resourceBytes.data() + entry->offset);
}

// LoadResource already gives the address of the data, so there is nothing to lock.
LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE handle, HRSRC resource) {
  if (!native::Live(handle) || !resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (native::CallFails("SizeofResource")) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const native::Resource*>(resource)->size;
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  // An injected failure leaves the buffer as it was: a caller that relies on an empty text must
  // have made it so itself.
  if (native::CallFails("LoadStringA")) return 0;
  // From here on a missing string leaves an empty text in the buffer.
  buffer[0] = '\0';
  DWORD size = 0;
  // Strings are stored in blocks of 16, numbered from 1: id 100 is in block 7, at index 4.
  const BYTE* block = native::ResourceData(reinterpret_cast<HMODULE>(instance), MAKEINTRESOURCEA((id >> 4) + 1),
                                           RT_STRING, &size);
  if (!block) return 0;
  const WORD* p = reinterpret_cast<const WORD*>(block);
  const WORD* end = reinterpret_cast<const WORD*>(block + size);
  // Each string is a length word followed by that many characters without a terminator, so the
  // ones before it must be stepped over; an unused id takes up a single 0 word.
  for (UINT i = 0; i < (id & 15) && p < end; ++i) p += 1 + *p;
  if (p >= end || *p == 0) return 0;
  int length = *p;
  // Measured first, because a character may need more than one byte in the ANSI code page.
  int bytes = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(p + 1), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(p + 1), length, &text[0], bytes, nullptr, nullptr);
  // One byte is kept for the terminator: 10 bytes into a buffer of 8 copy 7, and 7 is returned.
  int copied = bytes < bufferMax - 1 ? bytes : bufferMax - 1;
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(copied));
  buffer[copied] = '\0';
  return copied;
}

}  // extern "C"
