// VERSION's file-version services for the native build: the RT_VERSION resource read out of a
// real PE file (32- or 64-bit), and queries into the block it returns.
#pragma once

#include "base.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDL

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// The size a buffer for GetFileVersionInfoA needs, or 0 with the last error: ERROR_FILE_NOT_FOUND
// (or ERROR_PATH_NOT_FOUND) for no such file, ERROR_BAD_FORMAT for a file that is no PE image,
// ERROR_RESOURCE_TYPE_NOT_FOUND for an image without a version resource. *handle is set to 0.
extern "C" DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
// Copies the version resource (at most `size` bytes) into `data`.
extern "C" BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// "\\" gives the VS_FIXEDFILEINFO of the root block; "\\A\\B" walks child blocks by key, without
// regard to case. Fails when the root block holds no fixed information or a key is missing.
extern "C" BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
