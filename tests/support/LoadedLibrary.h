// ZAVAbout.dll loaded into the test program for the length of a test.
//
// Tests call the library's functions directly. Natively those are the functions of the module
// that the layer loads. On Windows the test program holds its own linked copy of the library
// beside the real DLL: the holder loads the real DLL and starts the linked copy with the real
// DLL's handle, so that the copy reads the real DLL's resources and file name.
#pragma once

#include <string>

#include "platform/win32.h"

// The Windows file name of the built ZAVAbout.dll.
std::string ProductDllPath();
// A Windows path for a native path (Wine's and the layer's drive Z:).
std::string WindowsPath(const std::string& nativePath);

class LoadedLibrary {
 public:
  // Loads the library from `windowsPath` (default: the built DLL). Fails the test if it cannot.
  explicit LoadedLibrary(const std::string& windowsPath = ProductDllPath());
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  HMODULE handle() const { return module_; }
  // An export of the real module, by name; null when it has none.
  template <class Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_ = nullptr;
  long criticalSections_ = 0;  // natively: those live before the load, which the unload returns to
};
