// File-version services: the version resource read out of real PE files, and VerQueryValueA
// over the block, with ANSI copies of text values in the space the block size leaves for them;
// they are also the exports of the layer's module "version.dll".
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../testhooks.h"
#include "../include/files.h"
#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../include/version.h"

namespace {

constexpr DWORD kAnsiSignature = 0x58324546;  // "FE2X": the block has room for ANSI texts

DWORD Dword(const std::vector<BYTE>& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<DWORD>(bytes[at + 3]) << 24);
}
WORD Word(const std::vector<BYTE>& bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
}

struct Image {
  std::vector<BYTE> bytes;
  struct Section {
    DWORD virtualAddress, virtualSize, rawOffset, rawSize;
  };
  std::vector<Section> sections;

  // The file offset of a relative virtual address, or 0 when no section holds it.
  std::size_t OffsetOf(DWORD rva) const {
    for (const Section& s : sections) {
      DWORD extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
      if (rva >= s.virtualAddress && rva < s.virtualAddress + extent) {
        std::size_t offset = static_cast<std::size_t>(rva - s.virtualAddress) + s.rawOffset;
        return offset < bytes.size() ? offset : 0;
      }
    }
    return 0;
  }
};

// Reads the file behind a Windows path through the layer's own file calls.
DWORD ReadImage(LPCSTR fileName, Image& image) {
  HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (high || size > (64u << 20)) {
    CloseHandle(file);
    return ERROR_BAD_FORMAT;  // no PE image of the product is this large
  }
  image.bytes.resize(size);
  DWORD read = 0;
  BOOL ok = ReadFile(file, image.bytes.data(), size, &read, nullptr);
  CloseHandle(file);
  if (!ok || read != size) return ERROR_BAD_FORMAT;
  const std::vector<BYTE>& b = image.bytes;
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return ERROR_BAD_FORMAT;
  std::size_t pe = Dword(b, 0x3C);
  if (pe + 24 > b.size() || Dword(b, pe) != 0x00004550) return ERROR_BAD_FORMAT;
  WORD sectionCount = Word(b, pe + 6);
  WORD optionalSize = Word(b, pe + 20);
  std::size_t optional = pe + 24;
  std::size_t sectionTable = optional + optionalSize;
  for (WORD i = 0; i < sectionCount; ++i) {
    std::size_t at = sectionTable + 40u * i;
    if (at + 40 > b.size()) return ERROR_BAD_FORMAT;
    image.sections.push_back({Dword(b, at + 12), Dword(b, at + 8), Dword(b, at + 20), Dword(b, at + 16)});
  }
  return ERROR_SUCCESS;
}

// The bytes of the first RT_VERSION resource (any name, any language), or an error.
DWORD FindVersionResource(const Image& image, std::size_t& offset, DWORD& size) {
  const std::vector<BYTE>& b = image.bytes;
  std::size_t pe = Dword(b, 0x3C);
  std::size_t optional = pe + 24;
  WORD magic = Word(b, optional);
  std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
  DWORD count = Dword(b, directories - 4);
  if (count < 3) return ERROR_RESOURCE_DATA_NOT_FOUND;
  DWORD resourceRva = Dword(b, directories + 2 * 8);
  std::size_t root = resourceRva ? image.OffsetOf(resourceRva) : 0;
  if (!root) return ERROR_RESOURCE_DATA_NOT_FOUND;
  // Each level: a directory of named then numbered entries; level one is the type.
  std::size_t directory = root;
  for (int level = 0; level < 3; ++level) {
    WORD named = Word(b, directory + 12);
    WORD numbered = Word(b, directory + 14);
    std::size_t chosen = 0;
    for (int i = 0; i < named + numbered; ++i) {
      std::size_t entry = directory + 16 + 8u * i;
      if (entry + 8 > b.size()) return ERROR_BAD_FORMAT;
      DWORD name = Dword(b, entry);
      if (level == 0 && (name & 0x80000000 || name != 16)) continue;
      chosen = entry;
      break;
    }
    if (!chosen) return level == 0 ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND;
    DWORD target = Dword(b, chosen + 4);
    if (level < 2) {
      if (!(target & 0x80000000)) return ERROR_BAD_FORMAT;
      directory = root + (target & 0x7FFFFFFF);
    } else {
      if (target & 0x80000000) return ERROR_BAD_FORMAT;
      std::size_t data = root + target;
      offset = image.OffsetOf(Dword(b, data));
      size = Dword(b, data + 4);
      if (!offset || offset + size > b.size()) return ERROR_BAD_FORMAT;
    }
  }
  return ERROR_SUCCESS;
}

DWORD ReadVersionResource(LPCSTR fileName, std::vector<BYTE>& resource) {
  Image image;
  DWORD error = ReadImage(fileName, image);
  if (error != ERROR_SUCCESS) return error;
  std::size_t offset = 0;
  DWORD size = 0;
  error = FindVersionResource(image, offset, size);
  if (error != ERROR_SUCCESS) return error;
  if (size < 6) return ERROR_BAD_FORMAT;
  resource.assign(image.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  image.bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
  return ERROR_SUCCESS;
}

// One block of the version resource: wLength, wValueLength, wType, a UTF-16 key, the value and
// the child blocks, each part aligned to four bytes from the start of the resource.
struct Block {
  const BYTE* start;
  WORD length;
  WORD valueLength;
  WORD type;
  const WCHAR* key;
  const BYTE* value;
  const BYTE* children;
};

const BYTE* Align(const BYTE* base, const BYTE* at) {
  std::size_t offset = static_cast<std::size_t>(at - base);
  return base + ((offset + 3) & ~static_cast<std::size_t>(3));
}

WORD ReadWord(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

bool ReadBlock(const BYTE* base, const BYTE* at, const BYTE* end, Block& block) {
  if (at + 6 > end) return false;
  block.start = at;
  block.length = ReadWord(at);
  block.valueLength = ReadWord(at + 2);
  block.type = ReadWord(at + 4);
  if (block.length < 6 || at + block.length > end) return false;
  const BYTE* blockEnd = at + block.length;
  const BYTE* key = at + 6;
  block.key = reinterpret_cast<const WCHAR*>(key);
  while (key + 2 <= blockEnd && ReadWord(key) != 0) key += 2;
  if (key + 2 > blockEnd) return false;
  block.value = Align(base, key + 2);
  std::size_t valueBytes = block.type == 1 ? block.valueLength * 2u : block.valueLength;
  if (block.value + valueBytes > blockEnd) {
    if (valueBytes) return false;
    block.value = blockEnd;
  }
  block.children = Align(base, block.value + valueBytes);
  if (block.children > blockEnd) block.children = blockEnd;
  return true;
}

bool KeyEquals(const WCHAR* key, const char* name, std::size_t nameLength) {
  std::size_t i = 0;
  for (; i < nameLength; ++i) {
    WCHAR c = key[i];
    char n = name[i];
    if (c == 0) return false;
    WCHAR lc = (c >= 'A' && c <= 'Z') ? static_cast<WCHAR>(c + 32) : c;
    char ln = (n >= 'A' && n <= 'Z') ? static_cast<char>(n + 32) : n;
    if (lc != static_cast<WCHAR>(static_cast<unsigned char>(ln))) return false;
  }
  return key[i] == 0;
}

}  // namespace

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  if (native::CallFails("GetFileVersionInfoSizeA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::vector<BYTE> resource;
  DWORD error = ReadVersionResource(fileName, resource);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return 0;
  }
  // Room for the block and for ANSI copies of its texts behind it, as Windows reserves.
  return static_cast<DWORD>(resource.size() * 2 + 4);
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
  if (!data || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (native::CallFails("GetFileVersionInfoA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::vector<BYTE> resource;
  DWORD error = ReadVersionResource(fileName, resource);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  DWORD copied = resource.size() < size ? static_cast<DWORD>(resource.size()) : size;
  std::memcpy(data, resource.data(), copied);
  if (size >= resource.size() * 2 + 4) {
    std::memcpy(static_cast<BYTE*>(data) + resource.size(), &kAnsiSignature, 4);
  }
  return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID data, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  if (!data || !buffer) return FALSE;
  if (native::CallFails("VerQueryValueA")) return FALSE;
  const BYTE* base = static_cast<const BYTE*>(data);
  Block block;
  WORD total = ReadWord(base);
  if (!ReadBlock(base, base, base + total, block)) return FALSE;
  const char* path = subBlock && *subBlock ? subBlock : "\\";
  while (*path) {
    while (*path == '\\') ++path;
    if (!*path) break;
    const char* nameEnd = path;
    while (*nameEnd && *nameEnd != '\\') ++nameEnd;
    const BYTE* end = block.start + block.length;
    const BYTE* child = block.children;
    bool found = false;
    Block next;
    while (child < end && ReadBlock(base, child, end, next)) {
      if (KeyEquals(next.key, path, static_cast<std::size_t>(nameEnd - path))) {
        found = true;
        break;
      }
      child = Align(base, child + next.length);
    }
    if (!found) return FALSE;
    block = next;
    path = nameEnd;
  }
  // A block without a value is found all the same, with the length 0.
  if (block.valueLength == 0) {
    *buffer = const_cast<BYTE*>(block.value);
    if (length) *length = 0;
    return TRUE;
  }
  if (block.type == 1) {
    // Text values are handed out in ANSI, copied into the space behind the block.
    DWORD signature = 0;
    std::memcpy(&signature, base + total, 4);
    if (signature != kAnsiSignature) return FALSE;
    BYTE* copy = const_cast<BYTE*>(base) + total + (block.value - base);
    int bytes = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(block.value), block.valueLength,
                                    reinterpret_cast<LPSTR>(copy), block.valueLength * 2, nullptr, nullptr);
    if (bytes <= 0) return FALSE;
    copy[bytes - 1] = '\0';
    *buffer = copy;
    if (length) *length = static_cast<UINT>(bytes);
    return TRUE;
  }
  *buffer = const_cast<BYTE*>(block.value);
  if (length) *length = block.valueLength;
  return TRUE;
}

}  // extern "C"

namespace {

#define VERSION_EXPORT(name) {#name, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&name))}
const testhooks::ModuleExport kVersionExports[] = {
    VERSION_EXPORT(GetFileVersionInfoSizeA),
    VERSION_EXPORT(GetFileVersionInfoA),
    VERSION_EXPORT(VerQueryValueA),
    {nullptr, nullptr},
};
#undef VERSION_EXPORT

// The module "version.dll" of the layer, which the library binds at run time.
const struct VersionModule {
  VersionModule() { testhooks::RegisterNativeModule("version.dll", nullptr, kVersionExports, nullptr); }
} g_versionModule;

}  // namespace
