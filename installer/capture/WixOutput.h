// The registration as a WiX v3 fragment, with the DLL's path as [#file id] and its folder as
// [INSTALLDIR]: the component group named after the file, of two components. One holds the DLL's
// file and the entries of its own registry view (the class under CLSID, the interfaces under
// Interface, the type library's path for its platform), its GUID the build's own; the other the
// entries that the two views of a 64-bit Windows share (the ProgIDs, the rest of the type
// library's key), its GUID the same in the x86 and the x64 package, so that Windows Installer
// keeps them while either package is installed.
#pragma once

#include <string>

#include "CapturedTree.h"
#include "ReadBack.h"

// UTF-8 XML. False, with `error` set, for a value that has no WiX form.
bool WixOutput(const CapturedTree& tree, const std::wstring& dllPath, ClassesScope scope, std::string* bytes,
               std::wstring* error);
