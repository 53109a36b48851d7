#include "SheetReport.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Panel.h"

namespace {

constexpr UINT_PTR kReportTimer = 0x5A41;
constexpr UINT_PTR kHoldTimer = 0x5A42;
constexpr UINT kHoldPollMs = 50;

struct ReportState {
  const Panel* panel = nullptr;
  std::string path;  // empty: no report asked for
  UINT holdMs = 0;
  int shownPage = -1;
  DWORD shownAt = 0;
  bool written = false;
};
ReportState state;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

std::string ClassName(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::string Number(long value) { return std::to_string(value); }

std::string ListText(HWND list, int row, int column) {
  char text[260] = {};
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

int ColumnCount(HWND list) {
  HWND header = ListView_GetHeader(list);
  return header ? Header_GetItemCount(header) : 0;
}

std::vector<int> CellMargins(HWND list, int columns);

// A cell as the list shows it: the list view draws a text too wide for its cell with "..." at its
// end; a page that draws the cell itself (its answer to the list's custom draw is
// CDRF_SKIPDEFAULT) draws a path with the ellipsis inside the folders, the file name whole.
struct DrawnCell {
  std::string text;
  bool asPath = false;
  int width = 0;      // of the text as drawn, in pixels
  int room = 0;       // the cell's width less its margins
};

bool PageDrawsCell(HWND list, HDC dc, int row, int column) {
  NMLVCUSTOMDRAW draw = {};
  draw.nmcd.hdr.hwndFrom = list;
  draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
  draw.nmcd.hdr.code = NM_CUSTOMDRAW;
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
  draw.nmcd.hdc = dc;
  draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  draw.iSubItem = column;
  return SendMessageA(GetParent(list), WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw)) ==
         CDRF_SKIPDEFAULT;
}

DrawnCell DrawCell(HWND list, HDC dc, int row, int column, int room) {
  DrawnCell cell;
  cell.room = room;
  cell.asPath = PageDrawsCell(list, dc, row, column);
  char text[MAX_PATH + 8] = {};
  lstrcpynA(text, ListText(list, row, column).c_str(), MAX_PATH);
  RECT box = {0, 0, room, 100};
  DrawTextA(dc, text, -1, &box,
            DT_SINGLELINE | DT_NOPREFIX | DT_MODIFYSTRING | (cell.asPath ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS));
  cell.text = text;
  SIZE extent = {};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
  cell.width = extent.cx;
  return cell;
}

// A memory device context with the list's font, as the list draws its cells.
class ListFontDc {
 public:
  explicit ListFontDc(HWND list) : dc_(CreateCompatibleDC(nullptr)) {
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  ~ListFontDc() {
    if (old_) SelectObject(dc_, old_);
    if (dc_) DeleteDC(dc_);
  }
  ListFontDc(const ListFontDc&) = delete;
  ListFontDc& operator=(const ListFontDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

void DescribeListView(HWND list, std::vector<std::string>& lines) {
  int columns = ColumnCount(list);
  std::string titles = "  columns";
  for (int c = 0; c < columns; ++c) {
    char title[260] = {};
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof(title);
    SendMessageA(list, LVM_GETCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    titles += (c ? " | " : " ") + Quoted(title);
  }
  lines.push_back(titles);
  int rows = ListView_GetItemCount(list);
  std::vector<int> margins = CellMargins(list, columns);
  ListFontDc dc(list);
  for (int r = 0; r < rows; ++r) {
    std::string row = "  row";
    for (int c = 0; c < (columns ? columns : 1); ++c) row += (c ? " | " : " ") + Quoted(ListText(list, r, c));
    lines.push_back(row);
    // What a person sees of the row.
    std::string drawn = "  drawn";
    for (int c = 0; c < columns; ++c) {
      int room = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0)) - margins[c];
      drawn += (c ? " | " : " ") + Quoted(DrawCell(list, dc.get(), r, c, room).text);
    }
    if (columns) lines.push_back(drawn);
  }
}

BOOL CALLBACK DescribeChild(HWND child, LPARAM context) {
  std::vector<std::string>& lines = *reinterpret_cast<std::vector<std::string>*>(context);
  std::string className = ClassName(child);
  LONG style = GetWindowLongA(child, GWL_STYLE);
  if (lstrcmpiA(className.c_str(), WC_LISTVIEWA) == 0) {
    DescribeListView(child, lines);
  } else if (lstrcmpiA(className.c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_BITMAP) {
    HBITMAP image = reinterpret_cast<HBITMAP>(SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info = {};
    if (image && GetObjectA(image, sizeof(info), &info)) {
      lines.push_back("  bitmap " + Number(info.bmWidth) + "x" + Number(info.bmHeight));
    } else {
      lines.push_back("  bitmap none");
    }
  } else if (lstrcmpiA(className.c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    lines.push_back(std::string("  icon ") + (icon ? "shown" : "none"));
  } else {
    std::string text = WindowText(child);
    if (!text.empty()) lines.push_back("  text " + Quoted(text));
  }
  return TRUE;
}

// --- What a person sees cut off -------------------------------------------------------------------

// A device context of `window` with `font` selected (the system font when null), released with it.
class FontDc {
 public:
  FontDc(HWND window, HFONT font) : window_(window), dc_(GetDC(window)) {
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  ~FontDc() {
    if (!dc_) return;
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(window_, dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// A static text control draws its text inside its client rectangle: SS_LEFT, SS_CENTER and
// SS_RIGHT break it into lines at word boundaries (DrawText with DT_WORDBREAK), the others keep
// one line. Whatever lies outside the rectangle is not drawn.
void MeasureStatic(HWND control, std::vector<std::string>& clipped) {
  LONG style = GetWindowLongA(control, GWL_STYLE);
  LONG type = style & SS_TYPEMASK;
  bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  if (!wraps && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) return;
  std::string text = WindowText(control);
  if (text.empty()) return;
  RECT box = {};
  GetClientRect(control, &box);
  FontDc dc(control, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  if (!dc.get()) return;
  SIZE line = {};
  GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &line);
  UINT format = DT_CALCRECT | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  RECT needed = {0, 0, box.right, 0};
  if (wraps) {
    DrawTextA(dc.get(), text.c_str(), -1, &needed, format | DT_WORDBREAK);
  } else {
    needed.right = line.cx;
    needed.bottom = line.cy;
  }
  if (needed.right <= box.right && needed.bottom <= box.bottom) return;
  std::string detail = "clipped: static " + Quoted(text) + ": text " + Number(line.cx) + " x " + Number(line.cy) +
                       " px on one line";
  if (wraps) detail += ", " + Number(needed.right) + " x " + Number(needed.bottom) + " px wrapped to the box's width";
  detail += "; box " + Number(box.right) + " x " + Number(box.bottom) + " px";
  clipped.push_back(detail);
}

// The room a cell needs beside its text, column by column: the part of the column that is not its
// label (LVIR_LABEL; column 0 keeps a margin before the label) and the label's own padding, one
// edge width on either side of the text.
std::vector<int> CellMargins(HWND list, int columns) {
  std::vector<int> margins(columns, 0);
  int padding = 2 * GetSystemMetrics(SM_CXEDGE);
  for (int c = 0; c < columns; ++c) {
    RECT label = {};
    label.top = c;
    label.left = LVIR_LABEL;
    int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0));
    bool known = SendMessageA(list, c ? LVM_GETSUBITEMRECT : LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)) != 0;
    margins[c] = (known ? width - (label.right - label.left) : 0) + padding;
  }
  return margins;
}

// A cell that the page draws as a path is cut only where its file name does not fit; any other
// cell, where its text does not.
void MeasureList(HWND list, std::vector<std::string>& clipped) {
  int columns = ColumnCount(list);
  std::vector<int> margins = CellMargins(list, columns);
  int rows = ListView_GetItemCount(list);
  ListFontDc dc(list);
  for (int c = 0; c < columns; ++c) {
    int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0));
    for (int r = 0; r < rows; ++r) {
      std::string text = ListText(list, r, c);
      if (text.empty()) continue;
      DrawnCell cell = DrawCell(list, dc.get(), r, c, width - margins[c]);
      if (cell.asPath) {
        std::string name = text.substr(text.find_last_of('\\') + 1);
        bool nameWhole = cell.text.size() >= name.size() &&
                         cell.text.compare(cell.text.size() - name.size(), name.size(), name) == 0;
        if (nameWhole && cell.width <= cell.room) continue;
        clipped.push_back("clipped: list row " + Number(r) + " column " + Number(c) + " file name " + Quoted(name) +
                          ": drawn " + Quoted(cell.text) + ", " + Number(cell.width) + " px; room " +
                          Number(cell.room) + " px");
        continue;
      }
      int textWidth = static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
      if (textWidth + margins[c] <= width) continue;
      clipped.push_back("clipped: list row " + Number(r) + " column " + Number(c) + " " + Quoted(text) + ": text " +
                        Number(textWidth) + " px + margins " + Number(margins[c]) + " px; column " + Number(width) +
                        " px");
    }
  }
}

BOOL CALLBACK MeasureChild(HWND child, LPARAM context) {
  std::vector<std::string>& clipped = *reinterpret_cast<std::vector<std::string>*>(context);
  if (!IsWindowVisible(child)) return TRUE;
  std::string className = ClassName(child);
  if (lstrcmpiA(className.c_str(), WC_LISTVIEWA) == 0) {
    MeasureList(child, clipped);
  } else if (lstrcmpiA(className.c_str(), "Static") == 0) {
    MeasureStatic(child, clipped);
  }
  return TRUE;
}

// --- The sheet, page by page -----------------------------------------------------------------------

// Paints the sheet now. Under Wine the painted window reaches the X server when the thread next
// waits for input; a wait of no time makes that happen here.
void PaintSheet(HWND sheet) {
  RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  GdiFlush();
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

// Brings page `index` to the front and paints it now.
HWND PaintPage(HWND sheet, int index) {
  PropSheet_SetCurSel(sheet, nullptr, index);  // creates the page's window on its first selection
  PaintSheet(sheet);
  return PropSheet_GetCurrentPageHwnd(sheet);
}

// The face the page's font resolved to on this system, and what its dialog units come to.
std::string DescribeFont(HWND page) {
  FontDc dc(page, reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0)));
  char face[LF_FACESIZE] = {};
  TEXTMETRICA metrics = {};
  if (dc.get()) {
    GetTextFaceA(dc.get(), sizeof(face), face);
    GetTextMetricsA(dc.get(), &metrics);
  }
  RECT units = {0, 0, 4, 8};
  MapDialogRect(page, &units);
  return "  font " + Quoted(face) + " " + Number(metrics.tmHeight) + " px high, average width " +
         Number(metrics.tmAveCharWidth) + " px; 4 x 8 dialog units are " + Number(units.right) + " x " +
         Number(units.bottom) + " px";
}

std::vector<std::string> KnownCalls() {
  std::vector<std::string> lines;
  if (state.panel) {
    for (const std::string& call : state.panel->calls()) lines.push_back("call " + call);
    for (const std::string& result : state.panel->extensionResults()) lines.push_back("extension " + result);
  }
  return lines;
}

std::vector<std::string> DescribeSheet(HWND sheet) {
  std::vector<std::string> lines = KnownCalls();
  lines.push_back("caption " + Quoted(WindowText(sheet)));
  HWND tabs = PropSheet_GetTabControl(sheet);
  int pages = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  lines.push_back("pages " + Number(pages));
  for (int i = 0; i < pages; ++i) {
    HWND page = PaintPage(sheet, i);
    char title[260] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof(title);
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    lines.push_back("page " + Number(i) + " " + Quoted(title));
    if (!page) {
      lines.push_back("  no window");
      continue;
    }
    EnumChildWindows(page, DescribeChild, reinterpret_cast<LPARAM>(&lines));
    lines.push_back(DescribeFont(page));
    std::vector<std::string> clipped;
    EnumChildWindows(page, MeasureChild, reinterpret_cast<LPARAM>(&clipped));
    if (clipped.empty()) clipped.push_back("clipped: none");
    lines.insert(lines.end(), clipped.begin(), clipped.end());
  }
  PropSheet_SetCurSel(sheet, nullptr, 0);
  return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  for (const std::string& line : lines) std::fprintf(file, "%s\r\n", line.c_str());
  bool whole = std::fclose(file) == 0;
  // Readers see the report whole or not at all.
  return whole && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string PageFile(int index) { return state.path + ".page" + Number(index); }

// The tabs' rectangles on the screen, one "tab <index> <left> <top> <width> <height>" line each.
std::vector<std::string> TabLines(HWND sheet) {
  std::vector<std::string> lines;
  HWND tabs = PropSheet_GetTabControl(sheet);
  int pages = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  for (int i = 0; i < pages; ++i) {
    RECT tab = {};
    if (!TabCtrl_GetItemRect(tabs, i, &tab)) continue;
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&tab), 2);
    lines.push_back("tab " + Number(i) + " " + Number(tab.left) + " " + Number(tab.top) + " " +
                    Number(tab.right - tab.left) + " " + Number(tab.bottom - tab.top));
  }
  return lines;
}

int CurrentPage(HWND sheet) {
  HWND tabs = PropSheet_GetTabControl(sheet);
  return tabs ? TabCtrl_GetCurSel(tabs) : -1;
}

// Announces page `index`, brought to the front first unless it is there already (a person chose
// it), so that the keyboard focus stays where that person's keys or click left it.
void ShowPage(HWND sheet, int index) {
  state.shownPage = index;
  if (CurrentPage(sheet) == index) {
    PaintSheet(sheet);
  } else {
    PaintPage(sheet, index);
  }
  RECT frame = {};
  GetWindowRect(sheet, &frame);
  std::vector<std::string> lines = {"window " + Number(frame.left) + " " + Number(frame.top) + " " +
                                    Number(frame.right - frame.left) + " " + Number(frame.bottom - frame.top)};
  std::vector<std::string> tabs = TabLines(sheet);
  lines.insert(lines.end(), tabs.begin(), tabs.end());
  WriteLines(PageFile(index), lines);
  state.shownAt = GetTickCount();
}

void CALLBACK HoldTimer(HWND sheet, UINT, UINT_PTR, DWORD) {
  // A page that a person brought to the front while the shown one waited is announced in its turn.
  const int current = CurrentPage(sheet);
  if (current >= 0 && current != state.shownPage) {
    ShowPage(sheet, current);
    return;
  }
  bool taken = GetFileAttributesA((PageFile(state.shownPage) + ".taken").c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!taken && GetTickCount() - state.shownAt < state.holdMs) return;
  HWND tabs = PropSheet_GetTabControl(sheet);
  int pages = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  if (state.shownPage + 1 < pages) {
    ShowPage(sheet, state.shownPage + 1);
    return;
  }
  KillTimer(sheet, kHoldTimer);
  PropSheet_PressButton(sheet, PSBTN_OK);
}

void CALLBACK ReportTimer(HWND sheet, UINT, UINT_PTR, DWORD) {
  KillTimer(sheet, kReportTimer);
  state.written = WriteLines(state.path, DescribeSheet(sheet));
  if (state.holdMs == 0) {
    PropSheet_PressButton(sheet, PSBTN_OK);
    return;
  }
  ShowPage(sheet, 0);
  SetTimer(sheet, kHoldTimer, kHoldPollMs, HoldTimer);
}

// The process's environment as it is now, not the C runtime's copy from the process start.
std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length > 0 && length < sizeof(value) ? value : "";
}

}  // namespace

void BeginSheetReport(const Panel* panel) {
  state = ReportState();
  state.panel = panel;
  state.path = Environment("ZAV_ABOUTPANEL_REPORT");
  state.holdMs = static_cast<UINT>(std::strtoul(Environment("ZAV_ABOUTPANEL_HOLD_MS").c_str(), nullptr, 10));
}

void EndSheetReport(INT_PTR sheetResult, DWORD error) {
  if (!state.path.empty() && !state.written) {
    std::vector<std::string> lines = KnownCalls();
    if (sheetResult < 0) {
      lines.push_back("sheet not shown: PropertySheetA returned " + Number(static_cast<long>(sheetResult)) +
                      ", last error " + Number(static_cast<long>(error)));
    } else {
      lines.push_back("sheet closed before it was read: PropertySheetA returned " +
                      Number(static_cast<long>(sheetResult)));
    }
    WriteLines(state.path, lines);
  }
  state = ReportState();
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message != PSCB_INITIALIZED || state.path.empty()) return 0;
  // Once the sheet's modal loop runs, every page can be created, painted and read back.
  SetTimer(sheet, kReportTimer, USER_TIMER_MINIMUM, ReportTimer);
  return 0;
}
