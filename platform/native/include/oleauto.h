// OLEAUT32 for the native build: BSTRs, number conversion, type libraries and their interfaces.
// The library reaches these only through its first-use binding (GetProcAddress on
// "oleaut32.dll"); tests may call them directly.
#pragma once

#include "com.h"

extern "C" BSTR WINAPI SysAllocString(const OLECHAR* text);
extern "C" BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
extern "C" void WINAPI SysFreeString(BSTR text);
extern "C" UINT WINAPI SysStringLen(BSTR text);
extern "C" HRESULT WINAPI VarUI4FromStr(const OLECHAR* text, LCID locale, ULONG flags, ULONG* result);

