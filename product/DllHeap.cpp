// The DLL's allocation functions. The library allocates only with the nothrow forms; in the DLL
// they go straight to the process heap, so the DLL carries none of the C++ runtime's exception
// machinery that the runtime's own operator new would pull in. Built into ZAVAbout.dll only.
#include <new>

#include "../platform/win32.h"

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
}
void operator delete(void* block) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete[](void* block) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete(void* block, std::size_t) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete[](void* block, std::size_t) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
