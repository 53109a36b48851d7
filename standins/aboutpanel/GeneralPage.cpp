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
  if (!base || !GetObjectA(base, sizeof(font), &font)) return nullptr;
  font.lfWeight = FW_BOLD;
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

// The sheet has its size but is not shown yet when its first page is created: it opens centred
// over the window that owns it, as a modal box does.
void CentreSheetOverOwner(HWND sheet) {
  HWND owner = GetWindow(sheet, GW_OWNER);
  if (!owner || IsWindowVisible(sheet)) return;
  RECT box = {}, over = {};
  GetWindowRect(sheet, &box);
  GetWindowRect(owner, &over);
  int width = box.right - box.left, height = box.bottom - box.top;
  int left = over.left + (over.right - over.left - width) / 2;
  int top = over.top + (over.bottom - over.top - height) / 2;
  SetWindowPos(sheet, nullptr, left > 0 ? left : 0, top > 0 ? top : 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK GeneralPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const PROPSHEETPAGEA* page = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      FillPage(dialog, *reinterpret_cast<const Panel*>(page->lParam));
      CentreSheetOverOwner(GetParent(dialog));
      return TRUE;
    }
    case WM_DESTROY: {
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
