// The file version of a DLL's version block, for the assembly manifest's identity.
#pragma once

#include <string>

// "major.minor.build.revision" of VS_FIXEDFILEINFO; false when the file has no version block.
bool FileVersion(const std::wstring& path, std::wstring* version);
