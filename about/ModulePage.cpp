#include "ModulePage.h"

#include "../module/ModuleState.h"
#include "../resources/resource.h"
#include "ModuleInventory.h"

namespace {

constexpr int kVersionColumnWidth = 60;
constexpr int kSizeColumnWidth = 60;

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

INT_PTR CALLBACK ModulePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  FillModuleList(page);
  return TRUE;  // the dialog manager sets the focus
}

void FillModuleList(HWND page) {
  HWND list = GetDlgItem(page, IDC_MODULE_LIST);
  RECT client = {};
  GetClientRect(list, &client);
  // The path column takes the client width that the two fixed columns leave, less the width of a
  // horizontal scroll bar's thumb (as wide as a vertical scroll bar in the standard metrics), so
  // that the three columns still fit when the list shows a vertical scroll bar.
  int nameWidth = client.right + (-(kVersionColumnWidth + kSizeColumnWidth) - GetSystemMetrics(SM_CXHTHUMB));

  char title[kTextChars];  // one buffer for the three titles: each column copies its text
  InsertColumn(list, 0, IDS_COLUMN_MODULE, nameWidth, title);
  InsertColumn(list, 1, IDS_COLUMN_VERSION, kVersionColumnWidth, title);
  InsertColumn(list, 2, IDS_COLUMN_SIZE, kSizeColumnWidth, title);

  const char* driverExtension = DriverExtension();
  char directory[kPathChars];
  const bool directoryWhole = GetModuleDirectory(directory);

  for (int i = 0; i < kModuleCount; ++i) {
    char path[kPathChars];
    // A cut path names some other file: its row shows no version and the size 0.
    const bool pathWhole = BuildRowPath(directory, ModuleInventory[i], driverExtension, path) && directoryWhole;

    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = path;
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));

    char version[kTextChars] = {};
    if (pathWhole) FormatFileVersion(path, version);
    SetSubItemText(list, i, 1, version);

    char size[kNumberChars] = "0";
    if (pathWhole) FormatFileSize(path, size);
    SetSubItemText(list, i, 2, size);
  }
}
