// Holders for what the library owns across more than a few lines. Every holder is one template,
// UniqueHandle, over a policy that names the handle type, its invalid value and how to close it:
// a holder closes what it holds when it is replaced or goes out of scope, so no path can forget
// to, and closing never changes the thread's last error, so a holder that goes out of scope on a
// failure path leaves the failing call's error for the caller to read. A holder moves (the
// source is left empty) but never copies, so one thing has one owner.
#pragma once

#include "../platform/win32.h"

template <class Policy>
class UniqueHandle {
 public:
  typedef typename Policy::Handle Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  // Closes what was held and takes over what `other` held; moving a holder into itself keeps it.
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const { return handle_; }
  Handle operator->() const { return handle_; }
  bool valid() const { return handle_ != Policy::Invalid(); }
  explicit operator bool() const { return valid(); }

  // Closes what is held and takes `handle` in its place.
  void reset(Handle handle = Policy::Invalid()) {
    Handle old = handle_;
    handle_ = handle;
    if (old != Policy::Invalid() && old != handle) CloseKeepingLastError(old);
  }
  // Hands the handle over: the caller closes it from now on.
  Handle release() {
    Handle handle = handle_;
    handle_ = Policy::Invalid();
    return handle;
  }
  // For out parameters: closes what is held and gives the address to fill.
  Handle* put() {
    reset();
    return &handle_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  static void CloseKeepingLastError(Handle handle) {
    const DWORD lastError = GetLastError();
    Policy::Close(handle);
    SetLastError(lastError);
  }

  Handle handle_ = Policy::Invalid();
};

// A block of COM task memory, freed with CoTaskMemFree.
template <class T>
struct TaskMemoryPolicy {
  typedef T* Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle block) { CoTaskMemFree(block); }
};
template <class T>
using TaskMemory = UniqueHandle<TaskMemoryPolicy<T>>;

// An array from new[], freed with delete[].
template <class T>
struct HeapArrayPolicy {
  typedef T* Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle array) { delete[] array; }
};
template <class T>
using HeapArray = UniqueHandle<HeapArrayPolicy<T>>;

// One reference to a COM interface, released when the holder lets go of it.
template <class T>
struct InterfacePolicy {
  typedef T* Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle pointer) { pointer->Release(); }
};
template <class T>
using InterfacePtr = UniqueHandle<InterfacePolicy<T>>;

// An open registry key, closed with RegCloseKey.
struct RegistryKeyPolicy {
  typedef HKEY Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle key) { RegCloseKey(key); }
};
typedef UniqueHandle<RegistryKeyPolicy> RegistryKey;

// A file or other kernel object from CreateFileA, whose failure value is INVALID_HANDLE_VALUE.
struct FileHandlePolicy {
  typedef HANDLE Handle;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle file) { CloseHandle(file); }
};
typedef UniqueHandle<FileHandlePolicy> FileHandle;

// A module from LoadLibraryExA, given back with FreeLibrary.
struct LibraryPolicy {
  typedef HMODULE Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle module) { FreeLibrary(module); }
};
typedef UniqueHandle<LibraryPolicy> LibraryModule;
