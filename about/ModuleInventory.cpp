#include "ModuleInventory.h"

#include <new>

#include "../module/Holders.h"
#include "../module/ModuleState.h"
#include "VersionLibrary.h"

namespace {

// Appends `text` to the terminated text in `buffer`; false when it had to be cut.
bool AppendText(char* buffer, int bufferChars, const char* text) {
  int used = lstrlenA(buffer);
  int room = bufferChars - used;
  int length = lstrlenA(text);
  lstrcpynA(buffer + used, text, room);
  return length < room;
}

}  // namespace

const char* DriverExtension() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) return ".SYS";
  return ".VXD";
}

bool GetModuleDirectory(char directory[kPathChars]) {
  directory[0] = '\0';
  DWORD length = GetModuleFileNameA(activeModule->instance, directory, kPathChars);
  // Older systems leave a cut name unterminated; the last character is always the terminator.
  directory[kPathChars - 1] = '\0';
  const bool whole = length > 0 && length < static_cast<DWORD>(kPathChars);
  char* afterSlash = directory;
  for (char* at = directory; *at; at = CharNextA(at)) {
    if (*at == '\\') afterSlash = at + 1;
  }
  *afterSlash = '\0';
  return whole;
}

bool BuildRowPath(const char* directory, const ModuleEntry& entry, const char* driverExtension,
                 char path[kPathChars]) {
  path[0] = '\0';
  bool whole = AppendText(path, kPathChars, directory);
  whole = AppendText(path, kPathChars, entry.baseName) && whole;
  if (entry.isDriver) whole = AppendText(path, kPathChars, driverExtension) && whole;
  CharLowerA(path);
  return whole;
}

int FormatFileVersion(const char* path, char text[kTextChars]) {
  DWORD ignored = 0;
  DWORD size = version::GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return 0;
  HeapArray<BYTE> block(new (std::nothrow) BYTE[size]);
  if (!block) return 0;
  if (!version::GetFileVersionInfoA(path, 0, size, block.get())) return 0;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // A root block whose value is shorter than the fixed information gives no version either.
  if (version::VerQueryValueA(block.get(), "\\", reinterpret_cast<LPVOID*>(&fixed), &fixedSize) && fixed &&
      fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
    wsprintfA(text, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
              HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  } else {
    text[0] = '\0';
  }
  return 1;
}

void FormatFileSize(const char* path, char grouped[kNumberChars]) {
  DWORD size = 0;
  FileHandle file(CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file) {
    // A low part of 0xFFFFFFFF is a real size only when the call left the last error clear.
    SetLastError(NO_ERROR);
    size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) size = 0;
  }
  char digits[kNumberChars];
  wsprintfA(digits, "%u", size);
  GroupThousands(digits, grouped, kNumberChars);
}

void GroupThousands(const char* source, char* destination, int destinationSize) {
  if (destinationSize <= 0) return;
  int length = lstrlenA(source);
  if (length < 4) {
    lstrcpynA(destination, source, destinationSize);
    return;
  }
  for (int i = 0; i < destinationSize; ++i) destination[i] = '\0';
  // The zero fill's last character stays: it is the terminator of a result that had to be cut.
  const int room = destinationSize - 1;
  int written = 0;
  const char* from = source;
  int firstGroup = length % 3 == 0 ? 3 : length % 3;
  for (int i = 0; i < firstGroup && written < room; ++i) {
    destination[written++] = *from;
    from = CharNextA(from);
  }
  int untilSeparator = 0;
  while (*from && written < room) {
    if (untilSeparator == 0) {
      destination[written++] = ',';
      untilSeparator = 3;
    } else {
      destination[written++] = *from;
      from = CharNextA(from);
      --untilSeparator;
    }
  }
}
