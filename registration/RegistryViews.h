// The registry views of a 64-bit Windows. HKEY_CLASSES_ROOT keeps CLSID and Interface once per
// view; the ProgID keys and TypeLib are one for both views, so an x86 and an x64 build registered
// side by side share them.
#pragma once

#include "../platform/win32.h"

// The flag of the view that is not this process's own: KEY_WOW64_32KEY in a 64-bit process,
// KEY_WOW64_64KEY in a 32-bit process under WoW64, 0 in a 32-bit Windows, which has one view.
REGSAM OtherRegistryView();

// The GUID as the registry names it, "{...}", in 39 characters and the terminator.
constexpr int kGuidTextSize = 40;
bool GuidText(REFGUID guid, LPSTR text);

// True when the other view registers `classId` in process (its CLSID\{...}\InprocServer32 is
// there), so that the keys both views share are still in use; false where there is no other view.
bool OtherViewRegistersClass(REFCLSID classId);
