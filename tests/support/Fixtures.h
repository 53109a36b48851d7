// The PE images that the build makes for the module list tests (tests/fixtures).
#pragma once

#include <string>

#include "support/LoadedLibrary.h"

// The Windows path of a fixture image: versioned.exe, plain.exe or rootless.exe.
inline std::string FixturePath(const std::string& name) { return WindowsPath(std::string(ZAV_FIXTURE_DIR) + "/" + name); }
