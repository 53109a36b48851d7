// The registration as the side-by-side assembly manifest of the DLL, for registration-free use:
// a program whose own manifest depends on the assembly (named after the DLL's file, without its
// extension) finds the classes, their ProgIDs and the type library in it, with nothing in the
// registry.
#pragma once

#include <string>

#include "CapturedTree.h"

struct AssemblySource {
  std::wstring dllPath;   // the DLL's full path as the capture loaded it
  std::wstring fileName;  // its name as it is on disk
  std::wstring version;   // the version block's file version, "major.minor.build.revision"
  bool win64 = false;     // processorArchitecture amd64, else x86
};

// One comClass for each class whose InprocServer32 names the DLL (threading model, ProgID,
// version-independent and other ProgIDs, type library), the typelib element of each type library
// whose path names it, and the interfaces of those type libraries with their proxy-stub class.
// UTF-8 XML. False, with `error` set, when the registration serves no class from the DLL.
bool ManifestOutput(const CapturedTree& tree, const AssemblySource& source, std::string* bytes, std::wstring* error);
