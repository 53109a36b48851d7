/*
 * Builds a property sheet page from a dialog template and fills its controls with the properties
 * and banner of a Panel. The Panel pointer travels in the page's lParam: CreateGeneralPage stores
 * it and the dialog procedure reads it back in WM_INITDIALOG, so the panel has to live at least
 * until the page's window has been created. The font made while the page is filled stays in
 * DWLP_USER until WM_DESTROY deletes it.
 */
#include "GeneralPage.h"

#include <commctrl.h>

#include <string>

#include "Panel.h"
#include "PanelResources.h"

namespace {

// The bold font of the product name, made from the dialog's own font and deleted with the page.
HFONT CreateBoldFont(HWND dialog) {
  HFONT base = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  LOGFONTA font = {};
  // Without a font to copy, the null result leaves the name in the dialog's own font.
  if (!base || !GetObjectA(base, sizeof(font), &font)) return nullptr;
  font.lfWeight = FW_BOLD;
  // The scaling keeps the sign, which tells character height from cell height: -11 becomes -16.
  font.lfHeight = font.lfHeight * 3 / 2;
  return CreateFontIndirectA(&font);
}

void FillPage(HWND dialog, const Panel& panel) {
  SetDlgItemTextA(dialog, IDC_NAME, panel.Property("Name").c_str());
  SetDlgItemTextA(dialog, IDC_VERSION, ("Version " + panel.Property("DisplayVersion")).c_str());
  SetDlgItemTextA(dialog, IDC_SKU, ("SKU: " + panel.Property("SKU")).c_str());
  SetDlgItemTextA(dialog, IDC_PHONE, ("Telephone: " + panel.Property("Support.PhoneNum")).c_str());
  SetDlgItemTextA(dialog, IDC_WEBSITE, ("Web: " + panel.Property("Support.WebSite")).c_str());
  if (panel.banner()) {
    SendDlgItemMessageA(dialog, IDC_BANNER, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(panel.banner()));
  }
  if (HFONT bold = CreateBoldFont(dialog)) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(bold));
    SendDlgItemMessageA(dialog, IDC_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
  }
}

INT_PTR CALLBACK GeneralPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // A property sheet hands its page the PROPSHEETPAGE structure here, so the panel is one step
      // further, in that structure's lParam.
      const PROPSHEETPAGEA* page = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      FillPage(dialog, *reinterpret_cast<const Panel*>(page->lParam));
      return TRUE;
    }
    case WM_DESTROY: {
      // Zero when no bold font could be made.
      HFONT bold = reinterpret_cast<HFONT>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (bold) DeleteObject(bold);
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

HPROPSHEETPAGE CreateGeneralPage(Panel* panel) {
  PROPSHEETPAGEA page = {};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DEFAULT;
  page.hInstance = PanelModuleInstance();
  page.pszTemplate = MAKEINTRESOURCEA(IDD_GENERAL_PAGE);
  page.pfnDlgProc = GeneralPageProc;
  page.lParam = reinterpret_cast<LPARAM>(panel);
  return CreatePropertySheetPageA(&page);
}
