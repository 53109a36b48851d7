// The one platform header of the library. On Windows it is the SDK; natively it is the layer in
// native/, which declares exactly what the library and its tests use.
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
#include "native/base.h"
#include "native/kernel.h"
#include "native/registry.h"
#include "native/com.h"
#include "native/oleauto.h"
#include "native/files.h"
#include "native/user.h"
#include "native/gdi.h"
#include "native/propsheet.h"
#include "native/typelib.h"
#include "native/comcat.h"
#include "native/version.h"
#endif
