#include "ModulePage.h"

#include "../module/ModuleState.h"
#include "../resources/resource.h"
#include "ModuleInventory.h"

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

INT_PTR CALLBACK ModulePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  FillModuleList(page);
  return TRUE;  // the dialog manager sets the focus
}

void FillModuleList(HWND page) {
  HWND list = GetDlgItem(page, IDC_MODULE_LIST);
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
