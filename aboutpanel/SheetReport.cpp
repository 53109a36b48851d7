/*
 * Writes a text report of what an open property sheet shows and then presses its OK button, driven
 * by two environment variables. SheetCallback reads them when the sheet is initialized and starts
 * a timer, whose first tick visits the pages, describes their child windows line by line and
 * writes the report. With a hold time set, the ticks also bring the pages to the front one after
 * another before the sheet closes. These steps share one file-level state, so it serves one sheet
 * at a time, and SetReportedPanel has to be called before the first tick for the panel's lines to
 * appear.
 */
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

struct ReportState {
  const Panel* panel = nullptr;
  std::string path;
  UINT holdMs = 0;
  // The page now held in front; -1 also means that the report has yet to be written.
  int shownPage = -1;
};
ReportState state;

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

void DescribeListView(HWND list, std::vector<std::string>& lines) {
  HWND header = ListView_GetHeader(list);
  int columns = header ? Header_GetItemCount(header) : 0;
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
  for (int r = 0; r < rows; ++r) {
    std::string row = "  row";
    // A list without header columns still has item texts, so column 0 is read in that case.
    for (int c = 0; c < (columns ? columns : 1); ++c) {
      char text[260] = {};
      LVITEMA item = {};
      item.iSubItem = c;
      item.pszText = text;
      item.cchTextMax = sizeof(text);
      // The message takes the row in wParam; only the column comes from the structure.
      SendMessageA(list, LVM_GETITEMTEXTA, r, reinterpret_cast<LPARAM>(&item));
      row += (c ? " | " : " ") + Quoted(text);
    }
    lines.push_back(row);
  }
}

BOOL CALLBACK DescribeChild(HWND child, LPARAM context) {
  std::vector<std::string>& lines = *reinterpret_cast<std::vector<std::string>*>(context);
  char className[64] = {};
  GetClassNameA(child, className, sizeof(className));
  // A static control's type is a number in the low bits of its style, not a set of flags. It is
  // masked out and compared whole, since SS_BITMAP (0x0E) and SS_ICON (0x03) have a bit in common.
  LONG style = GetWindowLongA(child, GWL_STYLE);
  if (lstrcmpiA(className, WC_LISTVIEWA) == 0) {
    DescribeListView(child, lines);
  } else if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_BITMAP) {
    HBITMAP image = reinterpret_cast<HBITMAP>(SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info = {};
    if (image && GetObjectA(image, sizeof(info), &info)) {
      lines.push_back("  bitmap " + std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight));
    } else {
      lines.push_back("  bitmap none");
    }
  } else if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    lines.push_back(std::string("  icon ") + (icon ? "shown" : "none"));
  } else {
    std::string text = WindowText(child);
    if (!text.empty()) lines.push_back("  text " + Quoted(text.c_str()));
  }
  // TRUE keeps the enumeration going to the next child window.
  return TRUE;
}

std::vector<std::string> DescribeSheet(HWND sheet) {
  std::vector<std::string> lines;
  if (state.panel) {
    for (const std::string& call : state.panel->calls()) lines.push_back("call " + call);
    for (const std::string& result : state.panel->extensionResults()) lines.push_back("extension " + result);
  }
  lines.push_back("caption " + Quoted(WindowText(sheet).c_str()));
  HWND tabs = PropSheet_GetTabControl(sheet);
  int pages = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  lines.push_back("pages " + std::to_string(pages));
  for (int i = 0; i < pages; ++i) {
    PropSheet_SetCurSel(sheet, nullptr, i);  // creates the page's window on its first selection
    char title[260] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof(title);
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    lines.push_back("page " + std::to_string(i) + " " + Quoted(title));
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    if (page) EnumChildWindows(page, DescribeChild, reinterpret_cast<LPARAM>(&lines));
  }
  // The walk leaves the last page selected, so the first one is brought back.
  PropSheet_SetCurSel(sheet, nullptr, 0);
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string temporary = path + ".part";
  // Binary mode keeps the "\r\n" as written; text mode on Windows would add a second carriage
  // return.
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return;
  for (const std::string& line : lines) std::fprintf(file, "%s\r\n", line.c_str());
  std::fclose(file);
  // Readers see the report whole or not at all.
  MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void ShowPage(HWND sheet, int index) {
  PropSheet_SetCurSel(sheet, nullptr, index);
  // RDW_UPDATENOW paints before the call returns, so the page is drawn by the time its marker file
  // appears.
  RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  WriteLines(state.path + ".page" + std::to_string(index), {"shown"});
}

void CALLBACK ReportTimer(HWND sheet, UINT, UINT_PTR, DWORD) {
  // A window timer repeats until it is killed. Stopping it first makes each tick a single shot,
  // and the next one is set only when this one's work is done.
  KillTimer(sheet, kReportTimer);
  HWND tabs = PropSheet_GetTabControl(sheet);
  int pages = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  if (state.shownPage < 0) {
    WriteLines(state.path, DescribeSheet(sheet));
  }
  // With two pages and a hold time, the first tick writes the report and shows page 0, the second
  // shows page 1 and the third presses OK. With no hold time the first tick does both the report
  // and the closing.
  if (state.holdMs > 0 && state.shownPage + 1 < pages) {
    ShowPage(sheet, ++state.shownPage);
    SetTimer(sheet, kReportTimer, state.holdMs, ReportTimer);
    return;
  }
  PropSheet_PressButton(sheet, PSBTN_OK);
}

}  // namespace

void SetReportedPanel(const Panel* panel) { state.panel = panel; }

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message != PSCB_INITIALIZED) return 0;
  // The process's environment as it is now, not the C runtime's copy from the process start.
  char path[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableA("ZAV_ABOUTPANEL_REPORT", path, sizeof(path));
  // The length is 0 for an unset variable and the required size for one that doesn't fit, so in
  // both cases no timer is set and the sheet behaves as usual.
  if (length == 0 || length >= sizeof(path)) return 0;
  state.path = path;
  char hold[16] = {};
  length = GetEnvironmentVariableA("ZAV_ABOUTPANEL_HOLD_MS", hold, sizeof(hold));
  // A value that is unset, has more than 15 characters or doesn't start with a number gives 0,
  // which means no holding.
  state.holdMs = length > 0 && length < sizeof(hold) ? static_cast<UINT>(std::strtoul(hold, nullptr, 10)) : 0;
  state.shownPage = -1;
  // Once the sheet's modal loop runs, every page can be created and read back.
  SetTimer(sheet, kReportTimer, 200, ReportTimer);
  return 0;
}
