// The capture program's command line.
#pragma once

#include <string>

#include "ReadBack.h"

enum class OutputFormat { kReg5, kReg4, kWix, kManifest };

struct CaptureOptions {
  OutputFormat format = OutputFormat::kReg5;
  ClassesScope scope = ClassesScope::kMachine;
  bool scopeGiven = false;
  std::wstring installDir;   // a full path, or empty
  std::wstring upgradeCode;  // the package's UpgradeCode, for wix
  std::wstring dllPath;
};

extern const char kUsage[];

// The arguments after the program's name. False, with `problem` set to one line that names the
// argument at fault, when they do not make one capture.
bool ParseOptions(int argc, const wchar_t* const* argv, CaptureOptions* options, std::wstring* problem);
