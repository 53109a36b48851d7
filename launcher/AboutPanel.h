// The maker's shared About-box component: its class, its interface and the slot order that the
// launcher relies on. The component lives outside this library.
#pragma once

#include "../platform/win32.h"

extern "C" const CLSID CLSID_AboutPanel;            // {2F8B9C30-14E6-4D5A-8C7B-E91A06D3F25C}
extern "C" const IID IID_IAboutPanel;               // {2F8B9C31-14E6-4D5A-8C7B-E91A06D3F25C}
extern "C" const CLSID CLSID_MakerPageExtension;    // {7C05E3B8-29FA-4E61-B3D9-5A4F80C21E97}

// Slots 0 to 2 are IUnknown's; the results of slots 3 to 6 are never examined by the launcher.
struct IAboutPanel : IUnknown {
  // Shows the box modally over `parent` (passed through as given, null included).
  STDMETHOD(Show)(HWND parent, DWORD reserved) PURE;
  STDMETHOD(SetBitmap)(HBITMAP banner, DWORD reserved) PURE;
  // Both texts are ANSI; the caller keeps them valid until Show has returned.
  STDMETHOD(SetProperty)(LPCSTR name, LPCSTR value) PURE;
  // The class of a page extension to load; the caller keeps the identifier valid.
  STDMETHOD(AddExtension)(const CLSID* extension) PURE;
};
