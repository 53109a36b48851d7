// OLEAUT32 type libraries for the native build: IDispatch, ITypeLib, ITypeInfo and the calls
// that load and register them. A library is read from the compiled MSFT bytes that widl makes:
// its attributes, the names, GUIDs, flags, documentation and implemented interfaces of its types.
// The functions of a dual dispinterface are those of the IDispatch it derives from, as stdole2
// describes them; a type that declares functions of its own is refused (TYPE_E_UNSUPFORMAT).
#pragma once

#include "oleauto.h"

struct ITypeLib;
struct ITypeInfo;

extern "C" const IID IID_ITypeLib;
extern "C" const IID IID_ITypeInfo;
extern "C" const IID IID_ITypeInfo2;

typedef DWORD HREFTYPE;

enum TYPEKIND {
  TKIND_ENUM,
  TKIND_RECORD,
  TKIND_MODULE,
  TKIND_INTERFACE,
  TKIND_DISPATCH,
  TKIND_COCLASS,
  TKIND_ALIAS,
  TKIND_UNION,
  TKIND_MAX
};
enum SYSKIND { SYS_WIN16, SYS_WIN32, SYS_MAC, SYS_WIN64 };
enum FUNCKIND { FUNC_VIRTUAL, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum CALLCONV { CC_FASTCALL, CC_CDECL, CC_MSCPASCAL, CC_PASCAL = CC_MSCPASCAL, CC_MACPASCAL, CC_STDCALL };

#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FOLEAUTOMATION 0x100
#define TYPEFLAG_FDISPATCHABLE 0x1000
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define FUNCFLAG_FRESTRICTED 0x1
#define LIBFLAG_FHASDISKIMAGE 0x8

#define MEMBERID_NIL ((MEMBERID)-1)
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2

#define TYPE_E_UNSUPFORMAT ((HRESULT)0x80028019)
#define TYPE_E_INVDATAREAD ((HRESULT)0x80028018)

// Variant types, as far as the library and its tests use them.
enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_USERDEFINED = 29,
  VT_BYREF = 0x4000
};

struct IDispatch;
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    SHORT iVal;
    USHORT uiVal;
    INT intVal;
    UINT uintVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    void* byref;
    LONGLONG llVal;
  };
};
typedef VARIANT VARIANTARG;

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT(STDAPICALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct TYPEDESC {
  union {
    TYPEDESC* lptdesc;
    HREFTYPE hreftype;
  };
  VARTYPE vt;
};
struct IDLDESC {
  ULONG_PTR dwReserved;
  USHORT wIDLFlags;
};
struct PARAMDESC {
  void* pparamdescex;
  USHORT wParamFlags;
};
struct ELEMDESC {
  TYPEDESC tdesc;
  union {
    IDLDESC idldesc;
    PARAMDESC paramdesc;
  };
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  TYPEDESC tdescAlias;
  IDLDESC idldescType;
};

struct FUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  SHORT oVft;
  SHORT cScodes;
  ELEMDESC elemdescFunc;
  WORD wFuncFlags;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

struct IDispatch : IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* count) PURE;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** typeInfo) PURE;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) PURE;
  STDMETHOD(Invoke)(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) PURE;
};

// The methods of ITypeInfo that the library and its tests call, in the platform's order.
struct ITypeInfo : IUnknown {
  STDMETHOD(GetTypeAttr)(TYPEATTR** attributes) PURE;
  STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** function) PURE;
  STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* reference) PURE;
  STDMETHOD(GetImplTypeFlags)(UINT index, INT* flags) PURE;
  // Member names and, after the first, parameter names of that member; without regard to case.
  STDMETHOD(GetIDsOfNames)(LPOLESTR* names, UINT count, MEMBERID* memberIds) PURE;
  STDMETHOD(Invoke)(PVOID instance, MEMBERID memberId, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) PURE;
  STDMETHOD(GetDocumentation)(MEMBERID memberId, BSTR* name, BSTR* docString, DWORD* helpContext,
                              BSTR* helpFile) PURE;
  STDMETHOD(GetRefTypeInfo)(HREFTYPE reference, ITypeInfo** typeInfo) PURE;
  STDMETHOD(GetContainingTypeLib)(ITypeLib** typeLib, UINT* index) PURE;
  STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* attributes) PURE;
  STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC* function) PURE;
};

// The library and its tests call none of ITypeInfo2's own methods; the layer's type information
// answers for it as the same object, as the platform's does.
struct ITypeInfo2 : ITypeInfo {};

// The methods of ITypeLib that the library and its tests call, in the platform's order.
struct ITypeLib : IUnknown {
  STDMETHOD_(UINT, GetTypeInfoCount)() PURE;
  STDMETHOD(GetTypeInfo)(UINT index, ITypeInfo** typeInfo) PURE;
  STDMETHOD(GetTypeInfoType)(UINT index, TYPEKIND* kind) PURE;
  STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** typeInfo) PURE;
  STDMETHOD(GetLibAttr)(TLIBATTR** attributes) PURE;
  STDMETHOD(GetDocumentation)(INT index, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) PURE;
  STDMETHOD_(void, ReleaseTLibAttr)(TLIBATTR* attributes) PURE;
};

// A module's file name loads its TYPELIB resource 1; any other name is read as a .tlb file.
extern "C" HRESULT WINAPI LoadTypeLib(LPCOLESTR fileName, ITypeLib** typeLib);
// HKCR\TypeLib\{libid}\<major>.<minor>\<lcid>\win32, the lcid falling back to its primary
// language and then to 0; the highest registered minor version not below `minor`.
extern "C" HRESULT WINAPI LoadRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, ITypeLib** typeLib);
extern "C" HRESULT WINAPI QueryPathOfRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, BSTR* path);
// Writes the library's keys and those of its dual and automation interfaces, as Windows does.
extern "C" HRESULT WINAPI RegisterTypeLib(ITypeLib* typeLib, LPCOLESTR fullPath, LPCOLESTR helpDir);
extern "C" HRESULT WINAPI UnRegisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, SYSKIND sysKind);

extern "C" void WINAPI VariantInit(VARIANTARG* variant);
extern "C" HRESULT WINAPI VariantClear(VARIANTARG* variant);
