// The one platform header of the library. On Windows it is the SDK; natively it is the layer in
// native/, whose declarations (native/include/) say exactly what the library and its tests use.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>
#include <comcat.h>
#else
#include "native/include/base.h"
#include "native/include/kernel.h"
#include "native/include/registry.h"
#include "native/include/com.h"
#include "native/include/oleauto.h"
#include "native/include/files.h"
#include "native/include/user.h"
#include "native/include/gdi.h"
#include "native/include/propsheet.h"
#include "native/include/typelib.h"
#include "native/include/comcat.h"
#include "native/include/version.h"
#endif
