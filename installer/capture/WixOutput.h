// The registration as a WiX v3 fragment, with the DLL's path as [#file id] and its folder as
// [INSTALLDIR]: the component group named after the file. One component holds the DLL's file and,
// per machine, the entries of its own registry view (the class under CLSID, the interfaces under
// Interface, the type library's path for its platform), its GUID the build's own; another the
// entries that the two views of a 64-bit Windows share (the ProgIDs, the rest of the type
// library's key), its GUID the same in the x86 and the x64 package, so that Windows Installer
// keeps them while either package is installed. Per user, the view's entries are a component of
// their own whose key path is one of its HKCU values, as a per-user package needs.
#pragma once

#include <string>

#include "CapturedTree.h"
#include "ReadBack.h"

struct WixComponentSource {
  std::wstring dllPath;      // the DLL's full path as the capture loaded it
  std::wstring fileName;     // its name as it is on disk: the File and Component ids
  std::wstring upgradeCode;  // the package's UpgradeCode, {GUID}
  ClassesScope scope = ClassesScope::kMachine;
  bool win64 = false;        // the x64 DLL: its components are marked 64-bit
};

// The component GUIDs are name-based over the UpgradeCode, the file name (without case), the
// scope and the platform; the shared component's over the file name and the scope alone, since
// the x86 and the x64 package (each with its UpgradeCode) must carry the same one.
// UTF-8 XML. False, with `error` set, for a value that has no WiX form or one that wixl does not
// build as its type (a multi-string, an expandable string, binary data).
bool WixOutput(const CapturedTree& tree, const WixComponentSource& source, std::string* bytes, std::wstring* error);
