// ZAVAbout loaded into a benchmark program. Natively it is the layer's module of the linked
// library; on Windows the real DLL is loaded and the linked copy is started on its handle, so
// that the copy reads the real DLL's resources and file name.
#pragma once

#include <string>

#include "platform/win32.h"

// A Windows path for a path of the build machine (drive Z:, as under Wine and in the layer).
std::string WindowsPath(const std::string& hostPath);

class BenchLibrary {
 public:
  explicit BenchLibrary(const std::string& windowsPath);
  ~BenchLibrary();
  BenchLibrary(const BenchLibrary&) = delete;
  BenchLibrary& operator=(const BenchLibrary&) = delete;

  HMODULE handle() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};
