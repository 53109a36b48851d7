/*
 * Maps native paths to drive Z: and ties the library's load and unload to the life of an object.
 */
#include "support/LoadedLibrary.h"

#include <gtest/gtest.h>

#include "module/DllEntry.h"
#include "platform/testhooks.h"

std::string WindowsPath(const std::string& nativePath) {
  std::string path = "Z:" + nativePath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string ProductDllPath() { return WindowsPath(std::string(ZAV_PRODUCT_DIR) + "/ZAVAbout.dll"); }

LoadedLibrary::LoadedLibrary(const std::string& windowsPath) {
#ifndef _WIN32
  // Taken before the load, so that critical sections made while loading are not part of the
  // baseline.
  criticalSections_ = testhooks::ReadCounters().criticalSections;
#endif
  module_ = LoadLibraryA(windowsPath.c_str());
  EXPECT_NE(module_, nullptr) << "LoadLibraryA(" << windowsPath << ") failed, error " << GetLastError();
#ifdef _WIN32
  if (module_) DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
#endif
}

LoadedLibrary::~LoadedLibrary() {
  if (!module_) return;
#ifdef _WIN32
  // The linked copy is detached while the real DLL is still loaded, because it was started with
  // that DLL's handle.
  DllMain(module_, DLL_PROCESS_DETACH, nullptr);
#endif
  FreeLibrary(module_);
#ifndef _WIN32
  EXPECT_EQ(testhooks::ReadCounters().criticalSections, criticalSections_)
      << "the unload deletes every critical section the library made";
#endif
}
