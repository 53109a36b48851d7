// Interlocked counters, critical sections and the thread's last error.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "../faults/layer.h"
#include "../include/kernel.h"
#include "../../testhooks.h"


namespace {
// Backs the Win32 atomics, critical sections, last error and movable memory with the C++ library,
// and checks how callers use them. A critical section is built inside the caller's storage under a
// state word, which entering, leaving and deleting test first, ending the program on misuse. A
// test can arm one section so that its next holder stays inside until a second thread arrives,
// which forces contention. Memory handles are block addresses kept in a set of live blocks and
// looked up there before use, so an unknown handle becomes an error code.
thread_local DWORD t_lastError = 0;

constexpr char kSystemDirectory[] = "C:\\windows\\system32";

std::string& SystemDirectory() {
  static std::string* directory = new std::string(kSystemDirectory);
  return *directory;
}

const native::ResetRegistration g_resetSystemDirectory([] { SystemDirectory() = kSystemDirectory; });

// A critical section of the layer: its lock, the thread that holds it and how often. A section
// used before InitializeCriticalSection or after DeleteCriticalSection, or left by a thread that
// does not hold it, ends the program, where Windows' behaviour is undefined.
struct Section {
  std::uint32_t state;
  std::recursive_mutex mutex;
  // Atomic because LeaveCriticalSection compares it before it knows that the caller holds the
  // mutex, while another thread may be writing it.
  std::atomic<std::thread::id> owner;
  // Needs no atomic: it changes only while the mutex is held, after the lock on entry and before
  // the unlock on leaving.
  long depth;
};
static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION::opaque), "critical section storage");
constexpr std::uint32_t kLiveSection = 0x43534C56;  // "VLSC"
constexpr std::uint32_t kDeletedSection = 0x43534C44;

[[noreturn]] void Misuse(const char* call, const char* what) {
  std::fprintf(stderr, "%s: %s\n", call, what);
  std::abort();
}

// HoldCriticalSectionUntilAnotherThreadWaits: the section watched, and who waits to enter it.
struct Hold {
  std::mutex lock;
  std::condition_variable changed;
  LPCRITICAL_SECTION section = nullptr;  // armed: its next holder is held
  int waiters = 0;                       // threads between their arrival and their entry
  bool contended = false;
};
Hold& TheHold() {
  static Hold* hold = new Hold;
  return *hold;
}
// Lets EnterCriticalSection test for the watched section without taking the hold's lock. It stays
// set after the hold is disarmed, until the wait is over, so that the second thread is still
// counted on arrival.
std::atomic<LPCRITICAL_SECTION> g_watchedSection{nullptr};

// Arms the hold for `section`; null disarms it.
void Watch(LPCRITICAL_SECTION section) {
  Hold& hold = TheHold();
  std::lock_guard<std::mutex> guard(hold.lock);
  hold.section = section;
  hold.waiters = 0;
  hold.contended = false;
  g_watchedSection = section;
}

const native::ResetRegistration g_resetHold([] { Watch(nullptr); });

// Notifies on each change, since a rise in the count is what ends the wait in HoldIfArmed.
void CountWaiter(int change) {
  Hold& hold = TheHold();
  std::lock_guard<std::mutex> guard(hold.lock);
  hold.waiters += change;
  hold.changed.notify_all();
}

// The first holder of the armed section stays inside until another thread has arrived at it.
// The wait is bounded only so that a test whose second thread never comes fails instead of hanging.
void HoldIfArmed(LPCRITICAL_SECTION section) {
  Hold& hold = TheHold();
  std::unique_lock<std::mutex> guard(hold.lock);
  if (hold.section != section) return;
  // Disarmed before the wait, so one entry at most is held for each arming.
  hold.section = nullptr;
  // The caller holds the section itself here, so an arriving thread blocks on it, but the wait
  // gives up hold.lock, without which CountWaiter could not report that thread. The result is the
  // predicate's: true once a waiter was counted, false when the time ran out.
  hold.contended = hold.changed.wait_for(guard, std::chrono::seconds(60), [&] { return hold.waiters > 0; });
  g_watchedSection = nullptr;
}

// Returns the section behind the caller's storage or does not return at all; `call` names the
// Win32 function in the message.
Section* LiveSection(LPCRITICAL_SECTION section, const char* call) {
  Section* live = std::launder(reinterpret_cast<Section*>(section->opaque));
  if (live->state == kDeletedSection) Misuse(call, "the critical section was deleted");
  if (live->state != kLiveSection) Misuse(call, "the critical section was never initialised");
  return live;
}
}  // namespace

extern "C" {

LONG WINAPI InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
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

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  new (section->opaque) Section{kLiveSection, {}, {}, 0};
  // Goes up here and down in DeleteCriticalSection, so it stands for the sections not yet deleted.
  ++native::Counters().criticalSections;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  Section* live = LiveSection(section, "DeleteCriticalSection");
  live->~Section();
  live->state = kDeletedSection;
  --native::Counters().criticalSections;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  Section* live = LiveSection(section, "EnterCriticalSection");
  // Read once, so that the two counts below stay paired even if the watch changes while this
  // thread waits for the mutex.
  const bool watched = g_watchedSection.load() == section;
  if (watched) CountWaiter(+1);
  live->mutex.lock();
  // Must come before HoldIfArmed: otherwise the holder would see its own arrival as a waiter and
  // leave at once.
  if (watched) CountWaiter(-1);
  live->owner = std::this_thread::get_id();
  ++live->depth;
  // Depth 1 is the outermost entry; a nested one by the same thread is not held.
  if (watched && live->depth == 1) HoldIfArmed(section);
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  Section* live = LiveSection(section, "LeaveCriticalSection");
  if (live->owner.load() != std::this_thread::get_id()) Misuse("LeaveCriticalSection", "the thread does not hold the critical section");
  // The owner is cleared only by the outermost leave: after two entries the first leave brings
  // depth to 1 and keeps it. This happens before the unlock, as afterwards the next holder's id
  // could be wiped.
  if (--live->depth == 0) live->owner = std::thread::id();
  live->mutex.unlock();
}

DWORD WINAPI GetLastError() { return t_lastError; }
void WINAPI SetLastError(DWORD code) { t_lastError = code; }

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  if (native::CallFails("GetSystemDirectoryA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const std::string& directory = SystemDirectory();
  if (size < directory.size() + 1) return static_cast<UINT>(directory.size() + 1);
  lstrcpyA(buffer, directory.c_str());
  return static_cast<UINT>(directory.size());
}

// The pseudo handle of the current process, as Windows gives it.
HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64) {
  // Only the pseudo handle is accepted; a null result pointer gets the same error code.
  if (!wow64 || process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *wow64 = FALSE;
  return TRUE;
}

}  // extern "C"

void testhooks::SetSystemDirectory(const char* windowsPath) { SystemDirectory() = windowsPath; }

void testhooks::HoldCriticalSectionUntilAnotherThreadWaits(LPCRITICAL_SECTION section) { Watch(section); }

bool testhooks::HeldCriticalSectionWasContended() {
  Hold& hold = TheHold();
  std::lock_guard<std::mutex> guard(hold.lock);
  return hold.contended;
}

// --- Global memory -------------------------------------------------------------------------------

namespace {

// The vector keeps the size GlobalAlloc gave it, so the address from GlobalLock stays the same
// until the block is freed.
struct GlobalBlock {
  std::vector<BYTE> bytes;
  int locks = 0;
};

struct GlobalBlocks {
  std::mutex lock;
  std::set<GlobalBlock*> live;
};
GlobalBlocks& Blocks() {
  static GlobalBlocks* blocks = new GlobalBlocks;
  return *blocks;
}

// Compares the address with the set without reading through it, so null or a freed handle gives
// null.
GlobalBlock* LiveBlock(HGLOBAL handle) {
  std::lock_guard<std::mutex> guard(Blocks().lock);
  GlobalBlock* block = static_cast<GlobalBlock*>(handle);
  return Blocks().live.count(block) ? block : nullptr;
}

}  // namespace

// Frees the blocks a test left behind, locked or not; their handles are unknown from then on.
static native::ResetRegistration g_resetGlobalMemory([] {
  std::lock_guard<std::mutex> guard(Blocks().lock);
  for (GlobalBlock* block : Blocks().live) delete block;
  Blocks().live.clear();
});

namespace testhooks {
long GlobalBlocks() {
  std::lock_guard<std::mutex> guard(Blocks().lock);
  return static_cast<long>(Blocks().live.size());
}
long LockedGlobalBlocks() {
  std::lock_guard<std::mutex> guard(Blocks().lock);
  long locked = 0;
  for (const GlobalBlock* block : Blocks().live) locked += block->locks > 0;
  return locked;
}
}  // namespace testhooks

extern "C" {

// The flags are ignored: the bytes are zeroed whatever the caller asks for.
HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes) {
  if (native::CallFails("GlobalAlloc")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalBlock* block = new GlobalBlock;
  block->bytes.assign(bytes, 0);
  std::lock_guard<std::mutex> guard(Blocks().lock);
  Blocks().live.insert(block);
  return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL handle) {
  if (native::CallFails("GlobalLock")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalBlock* block = LiveBlock(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++block->locks;
  return block->bytes.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL handle) {
  GlobalBlock* block = LiveBlock(handle);
  if (!block || block->locks == 0) {
    // A live block that is not locked is no error: FALSE with NO_ERROR, the same answer as for the
    // last unlock.
    SetLastError(block ? NO_ERROR : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --block->locks;
  // Still locked: TRUE; the last lock gone: FALSE with NO_ERROR.
  if (block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL handle) {
  GlobalBlock* block = LiveBlock(handle);
  return block ? block->bytes.size() : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL handle) {
  GlobalBlock* block = LiveBlock(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  {
    // Taken out of the set before the delete, so the set does not keep the address of freed
    // memory.
    std::lock_guard<std::mutex> guard(Blocks().lock);
    Blocks().live.erase(block);
  }
  delete block;
  return nullptr;
}

void WINAPI CopyMemory(PVOID destination, const void* source, SIZE_T bytes) { std::memcpy(destination, source, bytes); }

}  // extern "C"
