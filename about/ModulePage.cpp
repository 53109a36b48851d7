#include "ModulePage.h"

#include "../module/ModuleState.h"
#include "../resources/resource.h"
#include "ModuleInventory.h"
#include "ModuleListCopy.h"
#include "ModuleListDraw.h"

namespace {

void InsertColumn(HWND list, int index, UINT titleId, int width, char* title) {
  LoadStringA(activeModule->instance, titleId, title, kTextChars);
  LVCOLUMNA column = {};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = width;
  column.pszText = title;
  SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void SetSubItemText(HWND list, int index, int subItem, char* text) {
  LVITEMA item = {};
  item.iSubItem = subItem;
  item.pszText = text;
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

LPSTR PathColumnText(LPSTR path, bool, LPSTR) { return path; }

LPSTR VersionColumnText(LPSTR path, bool pathWhole, LPSTR buffer) {
  buffer[0] = '\0';
  if (pathWhole) FormatFileVersion(path, buffer);
  return buffer;
}

LPSTR SizeColumnText(LPSTR path, bool pathWhole, LPSTR buffer) {
  buffer[0] = '0';
  buffer[1] = '\0';
  if (pathWhole) FormatFileSize(path, buffer);
  return buffer;
}

namespace {

bool ControlKeyDown() { return GetKeyState(VK_CONTROL) < 0; }

// The page's answer to a notification of its list; false for those it leaves to the default.
bool AnswerListNotification(HWND page, NMHDR* header, LRESULT* answer) {
  *answer = 0;
  switch (header->code) {
    case NM_CUSTOMDRAW:
      *answer = DrawModuleListCell(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
      return true;
    case LVN_GETINFOTIPA:
      FillModulePathTip(reinterpret_cast<NMLVGETINFOTIPA*>(header));
      return true;
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
      if (key == 'C' && ControlKeyDown()) {
        CopyModuleList(header->hwndFrom, page);
        return true;
      }
      if (key == 'A' && ControlKeyDown()) {
        SelectAllModules(header->hwndFrom);
        return true;
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace

INT_PTR CALLBACK ModulePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      FillModuleList(page);
      return TRUE;  // the dialog manager sets the focus
    case WM_NOTIFY: {
      NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT answer = 0;
      if (header->idFrom != IDC_MODULE_LIST || !AnswerListNotification(page, header, &answer)) return FALSE;
      // A dialog procedure answers a notification through DWLP_MSGRESULT.
      SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      // A right click on the list, Shift+F10 or the menu key while it has the focus.
      HWND list = GetDlgItem(page, IDC_MODULE_LIST);
      if (reinterpret_cast<HWND>(wParam) != list) return FALSE;
      POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ShowModuleListMenu(list, page, screen);
      return TRUE;
    }
    default: return FALSE;
  }
}

void FillModuleList(HWND page) {
  HWND list = GetDlgItem(page, IDC_MODULE_LIST);
  // Several rows can be selected for a copy, though the template asks for one; the info tip
  // shows the whole path of a row whose path is drawn cut.
  SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) & ~LVS_SINGLESEL);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
  RECT client = {};
  GetClientRect(list, &client);
  // The path column takes the client width that the fixed columns leave, less the width of a
  // horizontal scroll bar's thumb (as wide as a vertical scroll bar in the standard metrics), so
  // that all columns still fit when the list shows a vertical scroll bar.
  int fixedWidth = 0;
  for (const ModulePageColumn& column : kModulePageColumns) fixedWidth += column.width;
  int restWidth = client.right + (-fixedWidth - GetSystemMetrics(SM_CXHTHUMB));

  char title[kTextChars];  // one buffer for every title: each column copies its text
  for (int c = 0; c < kModulePageColumnCount; ++c) {
    const ModulePageColumn& column = kModulePageColumns[c];
    InsertColumn(list, c, column.titleId, column.width == kRestOfTheList ? restWidth : column.width, title);
  }

  const char* driverExtension = DriverExtension();
  char directory[kPathChars];
  const bool directoryWhole = GetModuleDirectory(directory);

  for (int i = 0; i < kModuleCount; ++i) {
    char path[kPathChars];
    // A cut path names some other file: its row shows no version and the size 0.
    const bool pathWhole = BuildRowPath(directory, ModuleInventory[i], driverExtension, path) && directoryWhole;

    char buffer[kTextChars] = {};  // zero-filled, as every text of the row starts
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = kModulePageColumns[0].text(path, pathWhole, buffer);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    for (int c = 1; c < kModulePageColumnCount; ++c) {
      SetSubItemText(list, i, c, kModulePageColumns[c].text(path, pathWhole, buffer));
    }
  }
}
