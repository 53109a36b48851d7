#include "bench/wine/PaintWatch.h"

#include <cstdio>
#include <cstdlib>

#include "bench/wine/Harness.h"
#include "resources/resource.h"

namespace {

PaintWatch* g_watch = nullptr;

// The lParam of the WM_NULL that the watch posts to a sheet to look at it once the paint just
// retrieved has been handled: a posted message comes out of the queue before any further WM_PAINT.
constexpr LPARAM kProbe = 0x50414E54;

LRESULT CALLBACK RetrievedMessage(int code, WPARAM removal, LPARAM lParam) {
  if (code == HC_ACTION && removal == PM_REMOVE && g_watch) g_watch->Retrieved(*reinterpret_cast<MSG*>(lParam));
  return CallNextHookEx(nullptr, code, removal, lParam);
}

bool IsSheet(HWND window) { return window && FindWindowExA(window, nullptr, WC_TABCONTROLA, nullptr); }

BOOL CALLBACK FindUnpainted(HWND child, LPARAM found) {
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

// True while the sheet or a visible window in it still has something to paint.
bool NeedsPaint(HWND sheet) {
  if (GetUpdateRect(sheet, nullptr, FALSE)) return true;
  bool found = false;
  EnumChildWindows(sheet, FindUnpainted, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string Text(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

struct PageReading {
  HWND page;
  SheetTexts* texts;
};

// The texts of the first page's static controls that carry an identifier of their own.
BOOL CALLBACK ReadControl(HWND child, LPARAM context) {
  const PageReading& reading = *reinterpret_cast<PageReading*>(context);
  char className[64] = {};
  GetClassNameA(child, className, sizeof(className));
  int id = GetDlgCtrlID(child);
  LONG type = GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK;
  if (GetParent(child) != reading.page || lstrcmpiA(className, "Static") != 0 || id == 0xFFFF || id == -1) {
    return TRUE;
  }
  if (type == SS_BITMAP) {
    reading.texts->bitmapId = id;
    return TRUE;
  }
  SheetTexts::Control control = {id, Text(child), false, {}};
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
  if (font && font != reinterpret_cast<HFONT>(SendMessageA(reading.page, WM_GETFONT, 0, 0))) {
    control.ownFont = GetObjectA(font, sizeof(control.font), &control.font) != 0;
  }
  reading.texts->firstPage.push_back(control);
  return TRUE;
}

void ReadList(HWND page, SheetTexts& texts) {
  HWND list = GetDlgItem(page, IDC_MODULE_LIST);
  HWND header = list ? ListView_GetHeader(list) : nullptr;
  int columns = header ? Header_GetItemCount(header) : 0;
  for (int c = 0; c < columns; ++c) {
    char title[260] = {};
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = title;
    column.cchTextMax = sizeof(title);
    SendMessageA(list, LVM_GETCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    texts.columns.push_back({title, column.cx});
  }
  int rows = list ? ListView_GetItemCount(list) : 0;
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) {
      char text[260] = {};
      LVITEMA item = {};
      item.iSubItem = c;
      item.pszText = text;
      item.cchTextMax = sizeof(text);
      SendMessageA(list, LVM_GETITEMTEXTA, r, reinterpret_cast<LPARAM>(&item));
      row.push_back(text);
    }
    texts.rows.push_back(row);
  }
}

}  // namespace

PaintWatch::PaintWatch() {
  g_watch = this;
  hook_ = SetWindowsHookExA(WH_GETMESSAGE, RetrievedMessage, nullptr, GetCurrentThreadId());
  if (!hook_) {
    std::fprintf(stderr, "SetWindowsHookExA(WH_GETMESSAGE) failed: %lu\n", static_cast<unsigned long>(GetLastError()));
    std::exit(2);
  }
}

PaintWatch::~PaintWatch() {
  UnhookWindowsHookEx(hook_);
  g_watch = nullptr;
}

void PaintWatch::Start(SheetTexts* texts) {
  texts_ = texts;
  stage_ = 0;
  painted_ = -1;
  start_ = SecondsNow();
}

double PaintWatch::Seconds() const {
  if (painted_ < 0) {
    std::fprintf(stderr, "the sheet closed before both of its pages had painted\n");
    std::exit(2);
  }
  return painted_ - start_;
}

void PaintWatch::Retrieved(const MSG& message) {
  if (stage_ >= 2) return;
  if (message.message == WM_PAINT) {
    HWND sheet = GetAncestor(message.hwnd, GA_ROOT);
    if (IsSheet(sheet)) PostMessageA(sheet, WM_NULL, 0, kProbe);
  } else if (message.message == WM_NULL && message.lParam == kProbe) {
    Advance(message.hwnd);
  }
}

void PaintWatch::Advance(HWND sheet) {
  if (NeedsPaint(sheet)) return;
  int index = PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet));
  if (stage_ == 0 && index == 0) {
    if (texts_) {
      texts_->caption = Text(sheet);
      HWND page = PropSheet_GetCurrentPageHwnd(sheet);
      PageReading reading = {page, texts_};
      EnumChildWindows(page, ReadControl, reinterpret_cast<LPARAM>(&reading));
    }
    HWND tabs = PropSheet_GetTabControl(sheet);
    if (!tabs || TabCtrl_GetItemCount(tabs) < 2) {
      stage_ = 2;  // a sheet of one page: Seconds() says so
      PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      return;
    }
    stage_ = 1;
    PropSheet_SetCurSel(sheet, nullptr, 1);
    // A page painted while it was selected has left no WM_PAINT behind: look again after it.
    PostMessageA(sheet, WM_NULL, 0, kProbe);
  } else if (stage_ == 1 && index == 1) {
    painted_ = SecondsNow();
    stage_ = 2;
    if (texts_) ReadList(PropSheet_GetCurrentPageHwnd(sheet), *texts_);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  }
}
