// The library's class, interface and type-library identifiers.
#pragma once

#include "../platform/win32.h"

extern "C" const CLSID CLSID_ZAVExtension;  // {6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}
extern "C" const IID IID_IZAVExtension;     // {6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}
extern "C" const GUID LIBID_ZAVABOUTLib;    // {6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}, version 1.0
