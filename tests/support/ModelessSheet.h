// A modeless property sheet that holds one page, as the tests open the module list page and
// read it back without a message loop of their own.
#pragma once

#include "platform/win32.h"

// The sheet's window, or null when it cannot be made; the caller destroys it with DestroyWindow.
inline HWND CreateModelessSheet(HPROPSHEETPAGE* page, LPCSTR caption = "About") {
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof(header);
  header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW;
  header.pszCaption = caption;
  header.nPages = 1;
  header.phpage = page;
  return reinterpret_cast<HWND>(PropertySheetA(&header));
}
