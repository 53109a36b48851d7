// KERNEL32 files and the OS version for the native build. Files are real files of the native
// file system, named by Windows paths (drive Z: is the root, as under Wine) and looked up without
// regard to case, as Windows does.
#pragma once

#include "base.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define GENERIC_EXECUTE 0x20000000
#define GENERIC_ALL 0x10000000
// The file's own data rights, which take part in sharing as the generic ones do.
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_EXECUTE 0x0020

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
// The file goes when its last handle closes; the open asks for DELETE access as well.
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000

#define ERROR_FILE_EXISTS 80L

struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Every open handle counts in the layer's openHandles until CloseHandle. Share modes hold between
// the layer's handles of one file as on Windows: an open whose read, write or delete access an
// open handle does not share, or whose share mode leaves out such an access of an open handle,
// fails with ERROR_SHARING_VIOLATION before anything is created or truncated.
extern "C" HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                     LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                                     DWORD flagsAndAttributes, HANDLE templateFile);
// Synchronous reads only: `overlapped` must be null. At the end of the file it succeeds with 0.
extern "C" BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                                LPOVERLAPPED overlapped);
// The low 32 bits of the size; the high 32 bits go to *sizeHigh when it is given.
extern "C" DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
extern "C" BOOL WINAPI CloseHandle(HANDLE object);

// The OS version. The platform id is the test hooks' setting (NT unless a test chose another).
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes, as on Windows");
// Fails with ERROR_INSUFFICIENT_BUFFER unless dwOSVersionInfoSize is 148 (or 156, the EX form).
extern "C" BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
