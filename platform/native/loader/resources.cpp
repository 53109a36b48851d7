// Resources of the loader's modules, read from each module's compiled .res file: FindResourceA,
// LoadResource, LockResource, SizeofResource, LoadStringA, and ResourceData for the layer's parts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "../faults/layer.h"
#include "loader.h"
#include "moduletable.h"

namespace native {
namespace {

// Words are stored low byte first: 0x34 0x12 reads as 0x1234. The index is not checked here, so
// callers compare it with the end first.
WORD ReadWord(const std::vector<BYTE>& bytes, std::size_t at) { return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8)); }
DWORD ReadDword(const std::vector<BYTE>& bytes, std::size_t at) {
  return static_cast<DWORD>(ReadWord(bytes, at)) | (static_cast<DWORD>(ReadWord(bytes, at + 2)) << 16);
}

// Reads a type or name field of a .res header: 0xFFFF and a number, or a UTF-16 string.
bool ReadResourceName(const std::vector<BYTE>& bytes, std::size_t& at, std::size_t end, ResourceName& name) {
  // The end passed in is the entry's header end, so a name without its terminator fails here
  // instead of running on into the resource data. On success the position is left just past the
  // field, where the next one starts.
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
    // Only ASCII survives: 0x00E9 is stored as '?', so such a name can be found only with '?' in
    // that place.
    char ascii = c < 0x80 ? static_cast<char>(c) : '?';
    if (ascii >= 'a' && ascii <= 'z') ascii = static_cast<char>(ascii - 32);
    name.text.push_back(ascii);
  }
  return true;
}

// Parses the file once per registration; RegisterNativeModule clears the flag and the lists. The
// caller holds the loader's lock.
void ReadResources(Module& module) {
  if (module.resourcesRead) return;
  // Set before the file is opened, so a file that cannot be read is reported once and the module
  // then counts as having no resources.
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
  while (at + 8 <= bytes.size()) {
    DWORD dataSize = ReadDword(bytes, at);
    DWORD headerSize = ReadDword(bytes, at + 4);
    std::size_t headerEnd = at + headerSize;
    // Sizes that do not fit the file end the parse; the entries read so far stay usable.
    if (headerSize < 8 || headerEnd > bytes.size() || headerEnd + dataSize > bytes.size()) break;
    Resource resource;
    std::size_t field = at + 8;
    if (!ReadResourceName(bytes, field, headerEnd, resource.type) ||
        !ReadResourceName(bytes, field, headerEnd, resource.name))
      break;
    // Names vary in length, so the fixed fields start at the next multiple of 4. A numeric type
    // and the name "AB" end at 8 + 4 + 6 = 18, the fields start at 20 and the language is at 26.
    field = (field + 3) & ~static_cast<std::size_t>(3);
    if (field + 16 <= headerEnd) resource.language = ReadWord(bytes, field + 6);
    resource.offset = headerEnd;
    resource.size = dataSize;
    // An entry of type 0 without data, such as the one that opens a 32-bit .res file, is no
    // resource. Listing it would keep FindResourceA from seeing an empty module.
    bool emptyHeader = resource.type.isInteger && resource.type.id == 0 && dataSize == 0;
    if (!emptyHeader) module.resources.push_back(resource);
    // Entries are aligned too: data of 5 bytes after a header ending at 32 puts the next entry at
    // 40.
    at = (headerEnd + dataSize + 3) & ~static_cast<std::size_t>(3);
  }
}

bool Matches(const ResourceName& name, LPCSTR wanted) {
  // This test comes first because such a value is a number in a pointer's place and must not be
  // dereferenced. The number 6 and the text "#6" both match id 6.
  if (IS_INTRESOURCE(wanted)) return name.isInteger && name.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
  if (wanted[0] == '#') return name.isInteger && name.id == static_cast<WORD>(std::atoi(wanted + 1));
  return !name.isInteger && CompareNoCase(name.text.c_str(), wanted) == 0;
}

}  // namespace

// The result points into the module's own bytes, so it holds only until the module is registered
// again. When nothing matches, size is left untouched.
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

using native::Loader;
using native::ModuleHandle;
using native::TheLoader;

extern "C" {

// The returned HRSRC is the address of an entry in the module's list, which stays put because the
// list is filled only once per registration. The first match in file order wins; the language is
// not compared.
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
  // The entry holds only an offset, so the handle must be of the module in which the resource was
  // found. Nothing is copied and the caller has nothing to free.
  return const_cast<BYTE*>(live->module->resourceBytes.data() + entry->offset);
}

// LoadResource already returned the address of the bytes.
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
  buffer[0] = '\0';
  DWORD size = 0;
  // Strings are stored in blocks of 16, numbered from 1: id 37 is in block (37 >> 4) + 1 = 3, at
  // index 37 & 15 = 5.
  const BYTE* block = native::ResourceData(reinterpret_cast<HMODULE>(instance), MAKEINTRESOURCEA((id >> 4) + 1),
                                           RT_STRING, &size);
  if (!block) return 0;
  const WORD* p = reinterpret_cast<const WORD*>(block);
  const WORD* end = reinterpret_cast<const WORD*>(block + size);
  // Each string is a length word followed by that many characters, without a terminator. An unused
  // id is a single zero word, so the step is then 1.
  for (UINT i = 0; i < (id & 15) && p < end; ++i) p += 1 + *p;
  if (p >= end || *p == 0) return 0;
  int length = *p;
  // The first call only measures, since the byte count in the ANSI code page can differ from the
  // number of UTF-16 units.
  int bytes = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(p + 1), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(p + 1), length, &text[0], bytes, nullptr, nullptr);
  // One byte is kept for the terminator: 10 bytes into a buffer of 4 copies 3 and returns 3.
  int copied = bytes < bufferMax - 1 ? bytes : bufferMax - 1;
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(copied));
  buffer[copied] = '\0';
  return copied;
}

}  // extern "C"
