#include "ModuleListDraw.h"

#include "../module/Holders.h"

namespace {

// The label's padding: the list view keeps one edge width free on either side of a cell's text.
int LabelPadding() { return GetSystemMetrics(SM_CXEDGE); }

// The rectangle of row `item`'s path, the first column's label, in the list's client area.
bool PathLabel(HWND list, int item, RECT* label) {
  *label = {};
  label->left = LVIR_LABEL;
  return SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(label)) != 0;
}

void PathOfRow(HWND list, int item, char path[kPathChars]) {
  path[0] = '\0';
  LVITEMA text = {};
  text.iSubItem = 0;
  text.pszText = path;
  text.cchTextMax = kPathChars;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&text));
}

// A window's device context, released with it.
struct WindowDcPolicy {
  struct Handle {
    HWND window;
    HDC dc;
    bool operator!=(const Handle& other) const { return dc != other.dc; }
  };
  static Handle Invalid() { return {nullptr, nullptr}; }
  static void Close(Handle held) { ReleaseDC(held.window, held.dc); }
};
typedef UniqueHandle<WindowDcPolicy> WindowDc;

}  // namespace

void DrawPathText(HDC dc, LPCSTR path, RECT* box, char shown[kDrawnPathChars]) {
  lstrcpynA(shown, path, kPathChars);
  // DT_PATH_ELLIPSIS keeps what follows the last backslash and shortens what comes before it;
  // DT_MODIFYSTRING leaves the text as drawn, ellipsis included, in the buffer.
  DrawTextA(dc, shown, -1, box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING);
}

LRESULT DrawModuleListCell(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: break;
    default: return CDRF_DODEFAULT;
  }
  if (draw->iSubItem != 0) return CDRF_DODEFAULT;

  HWND list = draw->nmcd.hdr.hwndFrom;
  const int item = static_cast<int>(draw->nmcd.dwItemSpec);
  RECT label = {};
  if (!PathLabel(list, item, &label)) return CDRF_DODEFAULT;
  char path[kPathChars];
  PathOfRow(list, item, path);

  // Without LVS_SHOWSELALWAYS the list marks a selected row only while it has the focus.
  const bool marked = (SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED) & LVIS_SELECTED) &&
                      GetFocus() == list;
  FillRect(draw->nmcd.hdc, &label, GetSysColorBrush(marked ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(draw->nmcd.hdc, TRANSPARENT);
  SetTextColor(draw->nmcd.hdc, GetSysColor(marked ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT text = label;
  text.left += LabelPadding();
  text.right -= LabelPadding();
  char shown[kDrawnPathChars];
  DrawPathText(draw->nmcd.hdc, path, &text, shown);
  return CDRF_SKIPDEFAULT;
}

bool ModulePathIsCut(HWND list, int item) {
  RECT label = {};
  if (!PathLabel(list, item, &label)) return false;
  char path[kPathChars];
  PathOfRow(list, item, path);
  WindowDc dc(WindowDcPolicy::Handle{list, GetDC(list)});
  if (!dc.get().dc) return false;
  // The list draws with its own font, which a new device context of the list does not hold.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc.get().dc, font) : nullptr;
  SIZE extent = {};
  GetTextExtentPoint32A(dc.get().dc, path, lstrlenA(path), &extent);
  if (old) SelectObject(dc.get().dc, old);
  return extent.cx > label.right - label.left - 2 * LabelPadding();
}

void FillModulePathTip(NMLVGETINFOTIPA* tip) {
  if (!tip->pszText || tip->cchTextMax <= 0) return;
  HWND list = tip->hdr.hwndFrom;
  if (!ModulePathIsCut(list, tip->iItem)) {
    tip->pszText[0] = '\0';
    return;
  }
  // Whatever the list put into the buffer goes: the tip is the path alone.
  char path[kPathChars];
  PathOfRow(list, tip->iItem, path);
  lstrcpynA(tip->pszText, path, tip->cchTextMax);
}
