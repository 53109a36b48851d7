// The registration as a WiX v3 fragment: one component holding the DLL's file and its registry
// entries, with the DLL's path as [#file id] and its folder as [INSTALLDIR].
#pragma once

#include <string>

#include "CapturedTree.h"
#include "ReadBack.h"

// UTF-8 XML. False, with `error` set, for a value that has no WiX form.
bool WixOutput(const CapturedTree& tree, const std::wstring& dllPath, ClassesScope scope, std::string* bytes,
               std::wstring* error);
