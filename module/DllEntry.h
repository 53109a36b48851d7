// The DLL entry point and the COM exports that work on the module record alone.
#pragma once

#include "../platform/win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow();
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out);
