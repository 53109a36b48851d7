// What the files of the native layer share among themselves: fault points, counters and the
// reset of each part's state. Neither the library nor the tests include this header.
#pragma once

#include <atomic>
#include <cstddef>

#include "../include/base.h"

namespace native {

// True when an armed fault says that this call of `function` is to fail; the caller then fails
// the way the real function does. Every call counts as one fault opportunity.
bool CallFails(const char* function);
// The same for an allocation (`what` names the allocator in reports).
bool AllocationFails(const char* what);

struct LayerCounters {
  std::atomic<long> heapBlocks{0};
  std::atomic<long> taskBlocks{0};
  std::atomic<long> bstrs{0};
  std::atomic<long> openKeys{0};
  std::atomic<long> openHandles{0};
  std::atomic<long> loadedModules{0};
  std::atomic<long> criticalSections{0};
};
LayerCounters& Counters();

// Each part of the layer registers the function that puts its state back for ResetPlatform.
struct ResetRegistration {
  explicit ResetRegistration(void (*reset)());
};

// True while the test hooks' setting makes the user a standard user (see testhooks.h).
bool StandardUser();

// Case-insensitive comparison of ASCII and code-page text, as the platform compares names.
int CompareNoCase(const char* a, const char* b);
// The UTF-16 units that `bytes` bytes of text in the ANSI code page convert to: the platform's
// characters, by which the registry measures its names.
std::size_t Utf16Length(const char* text, std::size_t bytes);

}  // namespace native
