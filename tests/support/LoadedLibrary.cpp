#include "support/LoadedLibrary.h"

#include <gtest/gtest.h>

#include "module/DllEntry.h"

std::string WindowsPath(const std::string& nativePath) {
  std::string path = "Z:" + nativePath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string ProductDllPath() { return WindowsPath(std::string(ZAV_PRODUCT_DIR) + "/ZAVAbout.dll"); }

LoadedLibrary::LoadedLibrary(const std::string& windowsPath) {
  module_ = LoadLibraryA(windowsPath.c_str());
  EXPECT_NE(module_, nullptr) << "LoadLibraryA(" << windowsPath << ") failed, error " << GetLastError();
#ifdef _WIN32
  if (module_) DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
#endif
}

LoadedLibrary::~LoadedLibrary() {
  if (!module_) return;
#ifdef _WIN32
  DllMain(module_, DLL_PROCESS_DETACH, nullptr);
#endif
  FreeLibrary(module_);
}
