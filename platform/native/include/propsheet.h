// COMCTL32 property-sheet pages and the shell's IShellPropSheetExt for the native build. A page
// keeps a copy of the PROPSHEETPAGEA it was made from; a modeless property sheet creates the
// window of its start page from the page's dialog template, as comctl32 does.
#pragma once

#include "com.h"
#include "user.h"

struct PROPSHEETPAGEA;
typedef UINT(CALLBACK* LPFNPSPCALLBACKA)(HWND window, UINT message, PROPSHEETPAGEA* page);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

// Field order and types as on Windows; on i686 its size up to pszHeaderSubTitle is 48 bytes.
struct PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCSTR pszTemplate;
    LPCDLGTEMPLATEA pResource;
  };
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKA pfnCallback;
  UINT* pcRefParent;
  LPCSTR pszHeaderTitle;
  LPCSTR pszHeaderSubTitle;
  HANDLE hActCtx;  // the third version's field: sizeof is PROPSHEETPAGEA_V3_SIZE, as on Windows
};
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;
#define PROPSHEETPAGEA_V1_SIZE (offsetof(PROPSHEETPAGEA, pcRefParent) + sizeof(UINT*))
#define PROPSHEETPAGEA_V2_SIZE (offsetof(PROPSHEETPAGEA, pszHeaderSubTitle) + sizeof(LPCSTR))
#define PROPSHEETPAGEA_V3_SIZE (offsetof(PROPSHEETPAGEA, hActCtx) + sizeof(HANDLE))

// Copies dwSize bytes of the page (at least the V1 size, else null with
// ERROR_INVALID_PARAMETER). With PSP_USEREFPARENT, raises *pcRefParent by one; with
// PSP_USECALLBACK, calls the callback with PSPCB_ADDREF.
extern "C" HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
// Calls the callback with PSPCB_RELEASE, lowers *pcRefParent with PSP_USEREFPARENT, frees the page.
extern "C" BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);

typedef BOOL(CALLBACK* LPFNADDPROPSHEETPAGE)(HPROPSHEETPAGE page, LPARAM lParam);
typedef LPFNADDPROPSHEETPAGE LPFNSVADDPROPSHEETPAGE;

// Property sheets: only the modeless form, which returns the sheet's window. The sheet creates
// the window of its start page at once; destroying the sheet destroys every page.
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USEPSTARTPAGE 0x00000800
#define PSH_MODELESS 0x00000400
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INDEXTOHWND (WM_USER + 130)

struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEA ppsp;
    HPROPSHEETPAGE* phpage;
  };
  FARPROC pfnCallback;
};
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;
// Without PSH_MODELESS it fails (-1, ERROR_CALL_NOT_IMPLEMENTED): the layer runs no message loop.
extern "C" INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header);

// The shell's page-extension interface.
extern "C" const IID IID_IShellPropSheetExt;
struct IShellPropSheetExt : IUnknown {
  STDMETHOD(AddPages)(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) PURE;
  STDMETHOD(ReplacePage)(UINT pageId, LPFNSVADDPROPSHEETPAGE replaceWith, LPARAM lParam) PURE;
};
