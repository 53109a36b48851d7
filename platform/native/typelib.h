// OLEAUT32 type libraries for the native build: IDispatch, ITypeLib, ITypeInfo and the calls
// that load and register them.
#pragma once

#include "oleauto.h"

struct ITypeLib;
struct ITypeInfo;
