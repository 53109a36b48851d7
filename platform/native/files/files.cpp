// Files: handles over native file descriptors, Windows paths (drive Z: is the native root) looked
// up without case, Windows' error codes; and GetVersionExA with the settable platform id.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "../../testhooks.h"
#include "../include/kernel.h"
#include "../faults/layer.h"

namespace {

struct FileObject {
  int fd;
  bool canRead;
  DWORD sharedAccess;  // the handle's read, write and delete access as share-mode bits
  DWORD shareMode;
  dev_t device;
  ino_t inode;
  std::string deleteOnClose;  // opened FILE_FLAG_DELETE_ON_CLOSE: removed when this handle closes last
};

struct HandleTable {
  std::mutex lock;
  std::set<FileObject*> open;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;
  return *table;
}

std::atomic<DWORD> g_platformId{VER_PLATFORM_WIN32_NT};

// The existing entry of `directory` whose name equals `name` without regard to case.
bool FindNoCase(const std::string& directory, const std::string& name, std::string& found) {
  DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
  if (!dir) return false;
  bool match = false;
  while (dirent* entry = readdir(dir)) {
    if (native::CompareNoCase(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      match = true;
      break;
    }
  }
  closedir(dir);
  return match;
}

// The native path of a Windows path, each component matched without case where the exact
// spelling does not exist. A component that is not found is kept as given (a file to create).
std::string ResolvePath(const char* windowsPath) {
  std::string path = testhooks::NativePathFromWindows(windowsPath);
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return path;
  std::string resolved;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t slash = path.find('/', at);
    std::size_t end = slash == std::string::npos ? path.size() : slash;
    std::string component = path.substr(at, end - at);
    if (!component.empty()) {
      std::string candidate = resolved + "/" + component;
      std::string found;
      if (lstat(candidate.c_str(), &info) != 0 && FindNoCase(resolved, component, found))
        candidate = resolved + "/" + found;
      resolved = candidate;
    } else if (at == 0 && !path.empty() && path[0] != '/') {
      resolved = ".";
    }
    at = end + 1;
  }
  return resolved.empty() ? path : resolved;
}

bool ParentExists(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DWORD ErrorFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT: return ParentExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// The access that takes part in sharing, as the FILE_SHARE_ bit that another handle must grant
// for it: execute counts as reading, appending as writing, GENERIC_ALL as everything. Other rights
// (attributes, access 0) never conflict.
DWORD SharedAccess(DWORD desiredAccess) {
  DWORD shared = 0;
  if (desiredAccess & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE)) {
    shared |= FILE_SHARE_READ;
  }
  if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) shared |= FILE_SHARE_WRITE;
  if (desiredAccess & (DELETE | GENERIC_ALL)) shared |= FILE_SHARE_DELETE;
  return shared;
}

// True when an open with this access and share mode conflicts with a handle of the file that is
// open already: each side must share what the other one has access to. The caller holds the lock.
bool ConflictsWithOpenHandle(const HandleTable& table, const struct stat& file, DWORD sharedAccess, DWORD shareMode) {
  if (!sharedAccess) return false;
  for (const FileObject* open : table.open) {
    if (!open->sharedAccess || open->device != file.st_dev || open->inode != file.st_ino) continue;
    if ((sharedAccess & ~open->shareMode) || (open->sharedAccess & ~shareMode)) return true;
  }
  return false;
}

// The parent directory of a native path ("/" for a file of the root).
std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// True when the user may open the file with this access, by Windows' rules that a native open as
// root would pass over: a read-only file (one that no one may write) refuses writing and
// truncation; a standard user holds only the rights that the permissions give others, as an
// administrator's installed files give users, and creates a file only in a directory that others
// may write. `existing` describes the file when it exists.
bool MayOpen(const std::string& path, const struct stat* existing, DWORD sharedAccess, bool truncates, bool creates) {
  const bool writes = (sharedAccess & FILE_SHARE_WRITE) || truncates;
  if (existing) {
    if (writes && !(existing->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return false;
    if (!native::StandardUser()) return true;
    if (writes && !(existing->st_mode & S_IWOTH)) return false;
    return !(sharedAccess & FILE_SHARE_READ) || (existing->st_mode & S_IROTH);
  }
  if (!creates || !native::StandardUser()) return true;
  struct stat directory;
  return stat(ParentOf(path).c_str(), &directory) == 0 && (directory.st_mode & S_IWOTH);
}

FileObject* LiveFile(HANDLE handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  FileObject* file = static_cast<FileObject*>(handle);
  return table.open.count(file) ? file : nullptr;
}

}  // namespace

static native::ResetRegistration g_resetFiles([] {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  for (FileObject* file : table.open) {
    close(file->fd);
    delete file;
  }
  table.open.clear();
  g_platformId = VER_PLATFORM_WIN32_NT;
});

namespace testhooks {

void SetPlatformId(DWORD platformId) { g_platformId = platformId; }

std::string NativePathFromWindows(const char* windowsPath) {
  std::string path(windowsPath ? windowsPath : "");
  std::string root;
  if (path.size() >= 2 && path[1] == ':') {
    char drive = static_cast<char>(path[0] | 0x20);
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

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  if (!fileName || !*fileName || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
    SetLastError(fileName && *fileName ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (native::CallFails("CreateFileA")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = ResolvePath(fileName);
  if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) desiredAccess |= DELETE;
  bool read = desiredAccess & (GENERIC_READ | GENERIC_ALL);
  bool write = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  int flags = O_CLOEXEC;
  if (read && write) {
    flags |= O_RDWR;
  } else if (write) {
    flags |= O_WRONLY;
  } else if (read) {
    flags |= O_RDONLY;
  } else {
    flags |= O_PATH;  // access 0: queries only, as on Windows
  }
  switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: break;
  }
  // TRUNCATE_EXISTING needs write access; creating with access 0 needs a real descriptor.
  if (creationDisposition == TRUNCATE_EXISTING && !write) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if ((flags & O_CREAT) && !read && !write) flags = (flags & ~O_PATH) | O_RDONLY;
  DWORD sharedAccess = SharedAccess(desiredAccess);
  // The sharing check and the open go under one lock, so that no other open comes between them;
  // a refused open must not have truncated the file.
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  struct stat before;
  bool existed = stat(path.c_str(), &before) == 0;
  const bool truncates = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
  if (!MayOpen(path, existed && !S_ISDIR(before.st_mode) ? &before : nullptr, sharedAccess, truncates,
               !existed && (flags & O_CREAT))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (existed && creationDisposition != CREATE_NEW && ConflictsWithOpenHandle(table, before, sharedAccess, shareMode)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || (S_ISDIR(info.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  FileObject* file = new FileObject{fd, read, sharedAccess, shareMode, info.st_dev, info.st_ino,
                                    (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ? path : std::string()};
  table.open.insert(file);
  ++native::Counters().openHandles;
  // Opening over an existing file with OPEN_ALWAYS or CREATE_ALWAYS succeeds and says so.
  bool reused = existed && (creationDisposition == OPEN_ALWAYS || creationDisposition == CREATE_ALWAYS);
  SetLastError(reused ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return file;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead) *bytesRead = 0;
  FileObject* file = LiveFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped || (!buffer && bytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (native::CallFails("ReadFile")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytesToRead) {
    ssize_t got = read(file->fd, static_cast<char*>(buffer) + total, bytesToRead - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  if (bytesRead) *bytesRead = total;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  FileObject* file = LiveFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (native::CallFails("GetFileSize")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_SIZE;
  }
  struct stat info;
  if (fstat(file->fd, &info) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_SIZE;
  }
  ULONGLONG size = static_cast<ULONGLONG>(info.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  DWORD low = static_cast<DWORD>(size);
  // A true low part of 0xFFFFFFFF is told from failure by the last error.
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  FileObject* file = nullptr;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.open.find(static_cast<FileObject*>(handle));
    if (it != table.open.end()) {
      file = *it;
      table.open.erase(it);
      bool last = true;
      for (const FileObject* other : table.open) {
        if (other->device == file->device && other->inode == file->inode) last = false;
      }
      if (last && !file->deleteOnClose.empty()) unlink(file->deleteOnClose.c_str());
    }
  }
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  close(file->fd);
  delete file;
  --native::Counters().openHandles;
  return TRUE;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOA) + 8) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (native::CallFails("GetVersionExA")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  DWORD platform = g_platformId;
  info->dwPlatformId = platform;
  if (platform == VER_PLATFORM_WIN32_NT) {
    info->dwMajorVersion = 6;  // Windows 7 SP1
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    std::strcpy(info->szCSDVersion, "Service Pack 1");
  } else {
    info->dwMajorVersion = 4;  // Windows 98 SE; the build number's high word repeats the version
    info->dwMinorVersion = 10;
    info->dwBuildNumber = 0x040A08AE;
    std::strcpy(info->szCSDVersion, " A ");
  }
  return TRUE;
}

}  // extern "C"
