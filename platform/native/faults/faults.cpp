// Fault injection, counters, the counted heap and ResetPlatform.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "../../testhooks.h"
#include "layer.h"

namespace native {
namespace {

enum class FaultKind { None, Allocation, Call, Opportunity };

struct FaultState {
  std::mutex lock;
  FaultKind kind = FaultKind::None;
  std::string function;
  int remaining = 0;
  int opportunities = 0;
  std::string lastFailed;
};

FaultState& Faults() {
  static FaultState* state = new FaultState;  // outlives every static destructor
  return *state;
}

std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()>* resets = new std::vector<void (*)()>;
  return *resets;
}

// One opportunity of the given kind and name; true when the armed fault hits it.
bool Opportunity(bool isAllocation, const char* name) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.kind == FaultKind::None) return false;
  ++state.opportunities;
  bool counts = state.kind == FaultKind::Opportunity || (state.kind == FaultKind::Allocation && isAllocation) ||
                (state.kind == FaultKind::Call && state.function == name);
  if (!counts || state.remaining <= 0) return false;
  if (--state.remaining != 0) return false;
  state.lastFailed = name;
  return true;
}

void Arm(FaultKind kind, const char* function, int n) {
  FaultState& state = Faults();
  std::lock_guard<std::mutex> guard(state.lock);
  state.kind = kind;
  state.function = function ? function : "";
  state.remaining = n;
  state.opportunities = 0;
  state.lastFailed.clear();
}

}  // namespace

bool CallFails(const char* function) { return Opportunity(false, function); }
bool AllocationFails(const char* what) { return Opportunity(true, what); }

LayerCounters& Counters() {
  static LayerCounters* counters = new LayerCounters;
  return *counters;
}

ResetRegistration::ResetRegistration(void (*reset)()) { Resets().push_back(reset); }


}  // namespace native

namespace testhooks {

void ResetPlatform() {
  ClearFaults();
  for (void (*reset)() : native::Resets()) reset();
  native::LayerCounters& counters = native::Counters();
  counters.heapBlocks = 0;
  counters.taskBlocks = 0;
  counters.bstrs = 0;
  counters.openKeys = 0;
  counters.openHandles = 0;
  counters.loadedModules = 0;
  counters.criticalSections = 0;
}

void FailAllocation(int n) { native::Arm(native::FaultKind::Allocation, nullptr, n); }
void FailCall(const char* function, int n) { native::Arm(native::FaultKind::Call, function, n); }
void FailOpportunity(int n) { native::Arm(native::FaultKind::Opportunity, nullptr, n); }

int ClearFaults() {
  native::FaultState& state = native::Faults();
  std::lock_guard<std::mutex> guard(state.lock);
  int seen = state.opportunities;
  state.kind = native::FaultKind::None;
  state.remaining = 0;
  return seen;
}

const char* LastFailedOpportunity() {
  static thread_local std::string copy;
  native::FaultState& state = native::Faults();
  std::lock_guard<std::mutex> guard(state.lock);
  copy = state.lastFailed;
  return copy.c_str();
}

Counters ReadCounters() {
  native::LayerCounters& c = native::Counters();
  return Counters{c.heapBlocks.load(), c.taskBlocks.load(),    c.bstrs.load(),
                  c.openKeys.load(),   c.openHandles.load(), c.loadedModules.load(),
                  c.criticalSections.load()};
}

}  // namespace testhooks

// The counted heap. Only the nothrow forms, which the library uses, are counted and can be made
// to fail; each block carries a header that says how it was allocated, so that the ordinary
// delete releases either kind. Under AddressSanitizer the blocks still come from its malloc;
// ThreadSanitizer owns operator new itself, so its build (concurrency tests only) keeps it.
#if defined(__SANITIZE_THREAD__)
#define ZAV_NO_HEAP_HOOK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZAV_NO_HEAP_HOOK 1
#endif
#endif

#ifndef ZAV_NO_HEAP_HOOK
namespace {

// The header ends in a guard word made from the block's address, which a write before the block
// changes (a copy of another block's header too), and the same word follows the block's last
// byte, which a write past its end changes: the release of such a block ends the program, as a
// checking heap on Windows stops at a damaged block.
constexpr std::size_t kHeader = 2 * alignof(std::max_align_t);
constexpr std::size_t kSizeAt = sizeof(std::uint64_t);
constexpr std::size_t kGuardAt = kHeader - sizeof(std::uint64_t);
static_assert(kGuardAt >= kSizeAt + sizeof(std::size_t), "the tag, the size and the guard share the header");
constexpr unsigned kPlainTag = 0x504C4E00;
constexpr unsigned kCountedTag = 0x434E5400;
constexpr std::uint64_t kGuard = 0x4755415244474B5AULL;

std::uint64_t GuardOf(const void* raw) { return kGuard ^ reinterpret_cast<std::uintptr_t>(raw); }

void* Allocate(std::size_t size, unsigned tag) {
  if (size > SIZE_MAX - kHeader - sizeof(kGuard)) return nullptr;
  void* raw = std::malloc(size + kHeader + sizeof(kGuard));
  if (!raw) return nullptr;
  char* bytes = static_cast<char*>(raw);
  *static_cast<unsigned*>(raw) = tag;
  std::memcpy(bytes + kSizeAt, &size, sizeof(size));
  const std::uint64_t guard = GuardOf(raw);
  std::memcpy(bytes + kGuardAt, &guard, sizeof(guard));
  std::memcpy(bytes + kHeader + size, &guard, sizeof(guard));
  if (tag == kCountedTag) ++native::Counters().heapBlocks;
  return bytes + kHeader;
}

void Release(void* block) {
  if (!block) return;
  char* raw = static_cast<char*>(block) - kHeader;
  const std::uint64_t guard = GuardOf(raw);
  if (std::memcmp(raw + kGuardAt, &guard, sizeof(guard)) != 0) {
    std::fputs("operator delete: the bytes before the heap block were overwritten\n", stderr);
    std::abort();
  }
  std::size_t size = 0;
  std::memcpy(&size, raw + kSizeAt, sizeof(size));
  if (std::memcmp(raw + kHeader + size, &guard, sizeof(guard)) != 0) {
    std::fputs("operator delete: the bytes after the heap block were overwritten\n", stderr);
    std::abort();
  }
  if (*reinterpret_cast<unsigned*>(raw) == kCountedTag) --native::Counters().heapBlocks;
  *reinterpret_cast<unsigned*>(raw) = 0;
  std::free(raw);
}

void* AllocateOrThrow(std::size_t size) {
  void* block = Allocate(size, kPlainTag);
  if (!block) throw std::bad_alloc();
  return block;
}

void* AllocateCounted(std::size_t size) {
  if (native::AllocationFails("operator new")) return nullptr;
  return Allocate(size, kCountedTag);
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateCounted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateCounted(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
#endif
