// The component-categories manager (ICatRegister) for the native build. The layer does not
// implement the manager: CoCreateInstance finds it, like any class, through HKCR and the table
// of in-process modules, so a test can install a stand-in under its class identifier.
#pragma once

#include "com.h"

extern "C" const CLSID CLSID_StdComponentCategoriesMgr;  // {0002E005-0000-0000-C000-000000000046}
extern "C" const IID IID_ICatRegister;                   // {0002E012-0000-0000-C000-000000000046}

struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
};

// The methods of ICatRegister in the platform's order.
struct ICatRegister : IUnknown {
  STDMETHOD(RegisterCategories)(ULONG count, CATEGORYINFO categories[]) PURE;
  STDMETHOD(UnRegisterCategories)(ULONG count, CATID categories[]) PURE;
  STDMETHOD(RegisterClassImplCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
  STDMETHOD(UnRegisterClassImplCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
  STDMETHOD(RegisterClassReqCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
  STDMETHOD(UnRegisterClassReqCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
};
