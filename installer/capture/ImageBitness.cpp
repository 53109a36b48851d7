/*
 * Follows the DOS header to the PE headers and maps the machine field to a bitness; a short read
 * or a wrong signature ends in 0.
 */
#include "ImageBitness.h"

#include <windows.h>

#include "../../module/Holders.h"

int ImageBitness(const std::wstring& path) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  IMAGE_DOS_HEADER dos = {};
  DWORD read = 0;
  if (!ReadFile(file.get(), &dos, sizeof(dos), &read, nullptr) || read != sizeof(dos) || dos.e_magic != IMAGE_DOS_SIGNATURE)
    return 0;
  if (SetFilePointer(file.get(), dos.e_lfanew, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  // Stops before the optional header, whose layout differs between 32-bit and 64-bit images; the
  // part read here is the same in both.
  struct {
    DWORD signature;
    IMAGE_FILE_HEADER header;
  } nt = {};
  if (!ReadFile(file.get(), &nt, sizeof(nt), &read, nullptr) || read != sizeof(nt) || nt.signature != IMAGE_NT_SIGNATURE)
    return 0;
  if (nt.header.Machine == IMAGE_FILE_MACHINE_I386) return 32;
  if (nt.header.Machine == IMAGE_FILE_MACHINE_AMD64) return 64;
  return 0;
}
