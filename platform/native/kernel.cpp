// Interlocked counters, critical sections and the thread's last error.
#include <mutex>
#include <new>
#include <string>

#include "layer.h"
#include "kernel.h"
#include "../testhooks.h"

// Backs the Win32 atomics, critical sections, last error and system directory with atomic builtins
// and the C++ library. A critical section is a recursive mutex built inside the caller's own
// storage, so it must be initialised before it is entered and deleted after the last leave; this
// assertion keeps the mutex from running past that storage. The last error is kept per thread,
// while the system directory is one string for the process, which testhooks replaces and a
// registered reset puts back.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque), "critical section storage");

namespace {
thread_local DWORD t_lastError = 0;

constexpr char kSystemDirectory[] = "C:\\windows\\system32";

std::string& SystemDirectory() {
  static std::string* directory = new std::string(kSystemDirectory);
  return *directory;
}

const native::ResetRegistration g_resetSystemDirectory([] { SystemDirectory() = kSystemDirectory; });

std::recursive_mutex* MutexOf(LPCRITICAL_SECTION section) {
  return std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}
}  // namespace

extern "C" {

LONG WINAPI InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  // On a mismatch the builtin writes the value it found into comparand; on a match comparand
  // already equals it. Either way the function returns what target held before: 5 compared with 3
  // stays 5 and returns 5.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
PVOID WINAPI InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) { new (section->opaque) std::recursive_mutex; }
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->~recursive_mutex(); }
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->lock(); }
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->unlock(); }

DWORD WINAPI GetLastError() { return t_lastError; }
void WINAPI SetLastError(DWORD code) { t_lastError = code; }

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  if (native::CallFails("GetSystemDirectoryA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const std::string& directory = SystemDirectory();
  // The default path has 19 characters, so a size of 19 copies nothing and returns 20, terminator
  // included, while a size of 20 copies it and returns 19.
  if (size < directory.size() + 1) return static_cast<UINT>(directory.size() + 1);
  lstrcpyA(buffer, directory.c_str());
  return static_cast<UINT>(directory.size());
}

}  // extern "C"

void testhooks::SetSystemDirectory(const char* windowsPath) { SystemDirectory() = windowsPath; }
