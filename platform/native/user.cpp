// The window manager of the native layer: windows as objects in a table, dialogs made from their
// classic templates, static and list-view controls, and the system metrics.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../testhooks.h"
#include "kernel.h"
#include "layer.h"
#include "modules.h"
#include "user.h"
#include "window.h"

namespace {

struct ListView {
  struct Column {
    std::string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> items;  // sub-item texts, index 0 is the item's own
  DWORD extendedStyle = 0;
};

struct Window {
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  Window* parent = nullptr;
  std::vector<Window*> children;  // in creation order, which is also the tab order
  RECT rect = {0, 0, 0, 0};       // in pixels, relative to the parent
  HINSTANCE instance = nullptr;
  DLGPROC dialogProc = nullptr;
  native::MessageHandler handler;
  std::function<void()> onDestroy;
  std::unique_ptr<ListView> list;
  HICON icon = nullptr;
  bool destroying = false;
};

struct WindowTable {
  std::recursive_mutex lock;
  std::set<Window*> live;
};

WindowTable& Windows() {
  static WindowTable* table = new WindowTable;
  return *table;
}

struct Metrics {
  std::mutex lock;
  std::map<int, int> overrides;
};
Metrics& TheMetrics() {
  static Metrics* metrics = new Metrics;
  return *metrics;
}
std::atomic<int> g_listClientWidth{-1};

// Any HICON of the layer: icons are never drawn, only found.
BYTE g_iconMarker;

Window* Live(HWND handle) {
  WindowTable& table = Windows();
  std::lock_guard<std::recursive_mutex> guard(table.lock);
  Window* window = reinterpret_cast<Window*>(handle);
  return table.live.count(window) ? window : nullptr;
}

HWND HandleOf(Window* window) { return reinterpret_cast<HWND>(window); }

Window* NewWindow(const std::string& className, const std::string& text, DWORD style, Window* parent) {
  Window* window = new Window;
  window->className = className;
  window->text = text;
  window->style = style;
  window->parent = parent;
  if (parent) parent->children.push_back(window);
  WindowTable& table = Windows();
  std::lock_guard<std::recursive_mutex> guard(table.lock);
  table.live.insert(window);
  return window;
}

bool IsClass(const Window* window, const char* name) { return native::CompareNoCase(window->className.c_str(), name) == 0; }

int CopyText(const std::string& text, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  int length = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount - 1)));
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}

// --- list views ---

LRESULT ListViewMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  ListView& list = *window->list;
  handled = true;
  switch (message) {
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(list.items.size());
    case LVM_INSERTCOLUMNA: {
      const LVCOLUMNA* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!column) return -1;
      ListView::Column added;
      if (column->mask & LVCF_TEXT && column->pszText) added.text = column->pszText;
      if (column->mask & LVCF_WIDTH) added.width = column->cx;
      if (column->mask & LVCF_FMT) added.fmt = column->fmt;
      std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(wParam), list.columns.size());
      list.columns.insert(list.columns.begin() + static_cast<std::ptrdiff_t>(at), added);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNA: {
      LVCOLUMNA* column = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!column || wParam >= list.columns.size()) return FALSE;
      const ListView::Column& stored = list.columns[wParam];
      if (column->mask & LVCF_TEXT) CopyText(stored.text, column->pszText, column->cchTextMax);
      if (column->mask & LVCF_WIDTH) column->cx = stored.width;
      if (column->mask & LVCF_FMT) column->fmt = stored.fmt;
      if (column->mask & LVCF_SUBITEM) column->iSubItem = static_cast<int>(wParam);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return wParam < list.columns.size() ? list.columns[wParam].width : 0;
    case LVM_INSERTITEMA: {
      const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
      std::string text = item->mask & LVIF_TEXT && item->pszText ? item->pszText : "";
      std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(item->iItem), list.items.size());
      // A sorting list places the item by its text, without regard to case.
      if (window->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool ascending = window->style & LVS_SORTASCENDING;
        at = 0;
        while (at < list.items.size()) {
          int order = lstrcmpiA(text.c_str(), list.items[at][0].c_str());
          if (ascending ? order < 0 : order > 0) break;
          ++at;
        }
      }
      list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at), std::vector<std::string>{text});
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMTEXTA: {
      const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || wParam >= list.items.size() || item->iSubItem < 0) return FALSE;
      if (item->iSubItem > 0 && static_cast<std::size_t>(item->iSubItem) >= list.columns.size()) return FALSE;
      std::vector<std::string>& texts = list.items[wParam];
      if (texts.size() <= static_cast<std::size_t>(item->iSubItem)) texts.resize(static_cast<std::size_t>(item->iSubItem) + 1);
      texts[static_cast<std::size_t>(item->iSubItem)] = item->pszText ? item->pszText : "";
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      LVITEMA* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item) return 0;
      std::string text;
      if (wParam < list.items.size() && item->iSubItem >= 0 &&
          static_cast<std::size_t>(item->iSubItem) < list.items[wParam].size())
        text = list.items[wParam][static_cast<std::size_t>(item->iSubItem)];
      return CopyText(text, item->pszText, item->cchTextMax);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = list.extendedStyle;
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      list.extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return list.extendedStyle;
    default: handled = false; return 0;
  }
}

// --- dialog templates ---

struct TemplateReader {
  const BYTE* at;

  WORD Word() {
    WORD value = static_cast<WORD>(at[0] | (at[1] << 8));
    at += 2;
    return value;
  }
  DWORD Dword() {
    DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  std::string String() {
    std::u16string wide;
    while (WORD c = Word()) wide.push_back(static_cast<char16_t>(c));
    if (wide.empty()) return std::string();
    // Plain ASCII is copied as it is, so that reading a template is no fault opportunity of its own.
    bool ascii = true;
    for (char16_t c : wide) ascii = ascii && c < 0x80;
    if (ascii) return std::string(wide.begin(), wide.end());
    int bytes = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()), &text[0],
                        bytes, nullptr, nullptr);
    return text;
  }
  // A name or ordinal field: 0 (none), 0xFFFF and a number, or a string.
  void NameOrOrdinal(std::string& text, int& ordinal) {
    ordinal = -1;
    WORD first = static_cast<WORD>(at[0] | (at[1] << 8));
    if (first == 0xFFFF) {
      at += 2;
      ordinal = Word();
      text.clear();
    } else {
      text = String();
    }
  }
  void AlignDword(const BYTE* base) {
    std::size_t offset = static_cast<std::size_t>(at - base);
    at += (4 - offset % 4) % 4;
  }
};

// The registered spelling of a class that a template names in any case.
std::string RegisteredClassName(const std::string& name) {
  static const char* const kClasses[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox", WC_LISTVIEWA};
  for (const char* known : kClasses) {
    if (native::CompareNoCase(name.c_str(), known) == 0) return known;
  }
  return name;
}

const char* PredefinedClass(int ordinal) {
  switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "";
  }
}

// Dialog units to pixels for 8-point "MS Sans Serif" at 96 dpi (base units 6 and 13), rounded
// as MulDiv rounds.
LONG PixelsX(int units) { return static_cast<LONG>((units * 6 * 2 + (units >= 0 ? 4 : -4)) / 8); }
LONG PixelsY(int units) { return static_cast<LONG>((units * 13 * 2 + (units >= 0 ? 8 : -8)) / 16); }

HICON FindIcon(HINSTANCE instance, const std::string& name, int ordinal) {
  LPCSTR resource = ordinal >= 0 ? MAKEINTRESOURCEA(ordinal) : name.c_str();
  DWORD size = 0;
  return native::ResourceData(reinterpret_cast<HMODULE>(instance), resource, RT_GROUP_ICON, &size)
             ? reinterpret_cast<HICON>(&g_iconMarker)
             : nullptr;
}

void Destroy(Window* window) {
  if (window->destroying) return;
  window->destroying = true;
  while (!window->children.empty()) Destroy(window->children.back());
  SendMessageA(HandleOf(window), WM_DESTROY, 0, 0);
  if (window->onDestroy) window->onDestroy();
  if (window->parent) {
    std::vector<Window*>& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  {
    WindowTable& table = Windows();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    table.live.erase(window);
  }
  delete window;
}

}  // namespace

static native::ResetRegistration g_resetWindows([] {
  WindowTable& table = Windows();
  std::vector<Window*> all;
  {
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    all.assign(table.live.begin(), table.live.end());
    table.live.clear();
  }
  for (Window* window : all) delete window;
  std::lock_guard<std::mutex> guard(TheMetrics().lock);
  TheMetrics().overrides.clear();
  g_listClientWidth = -1;
});

namespace native {

HWND CreateHandledWindow(const char* className, const char* text, DWORD style, HWND parent, MessageHandler handler,
                         std::function<void()> onDestroy) {
  Window* window = NewWindow(className, text ? text : "", style, Live(parent));
  window->handler = std::move(handler);
  window->onDestroy = std::move(onDestroy);
  return HandleOf(window);
}

}  // namespace native

namespace testhooks {
void SetSystemMetric(int index, int value) {
  std::lock_guard<std::mutex> guard(TheMetrics().lock);
  TheMetrics().overrides[index] = value;
}
void SetListViewClientWidth(int width) { g_listClientWidth = width; }
}  // namespace testhooks

extern "C" {

int WINAPI GetSystemMetrics(int index) {
  {
    std::lock_guard<std::mutex> guard(TheMetrics().lock);
    auto it = TheMetrics().overrides.find(index);
    if (it != TheMetrics().overrides.end()) return it->second;
  }
  switch (index) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  Window* window = Live(dialog);
  if (!window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  for (Window* child : window->children) {
    if (child->id == id) return HandleOf(child);
  }
  SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle) {
  Window* window = Live(handle);
  return window && (window->style & WS_CHILD) ? window->id : 0;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
  Window* window = Live(handle);
  if (!window || !rect) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  LONG width = window->rect.right - window->rect.left;
  LONG height = window->rect.bottom - window->rect.top;
  if (window->exStyle & WS_EX_CLIENTEDGE) {
    width -= 4;
    height -= 4;
  } else if (window->parent && (window->style & WS_BORDER)) {
    width -= 2;
    height -= 2;
  }
  if (window->list && g_listClientWidth >= 0) width = g_listClientWidth;
  rect->left = 0;
  rect->top = 0;
  rect->right = std::max<LONG>(width, 0);
  rect->bottom = std::max<LONG>(height, 0);
  return TRUE;
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Live(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (window->dialogProc) {
    INT_PTR result = window->dialogProc(handle, message, wParam, lParam);
    if (message == WM_INITDIALOG) return result;
    if (result) return result;
    if (!Live(handle)) return 0;
  }
  bool handled = false;
  if (window->handler) {
    LRESULT result = window->handler(handle, message, wParam, lParam, handled);
    if (handled) return result;
  }
  if (window->list) {
    LRESULT result = ListViewMessage(window, message, wParam, lParam, handled);
    if (handled) return result;
  }
  switch (message) {
    case WM_GETTEXT: return CopyText(window->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    case STM_GETICON: return reinterpret_cast<LRESULT>(window->icon);
    default: return 0;
  }
}

LONG WINAPI GetWindowLongA(HWND handle, int index) {
  Window* window = Live(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    case GWL_ID: return window->id;
    default: SetLastError(1413); return 0;  // ERROR_INVALID_INDEX
  }
}

int WINAPI GetWindowTextA(HWND handle, LPSTR text, int maxCount) {
  return static_cast<int>(SendMessageA(handle, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetClassNameA(HWND handle, LPSTR name, int maxCount) {
  Window* window = Live(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyText(window->className, name, maxCount);
}

HWND WINAPI GetWindow(HWND handle, UINT relation) {
  Window* window = Live(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (relation == GW_CHILD) return window->children.empty() ? nullptr : HandleOf(window->children.front());
  if (relation == GW_HWNDNEXT && window->parent) {
    std::vector<Window*>& siblings = window->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), window);
    if (it != siblings.end() && ++it != siblings.end()) return HandleOf(*it);
  }
  return nullptr;
}

HWND WINAPI GetParent(HWND handle) {
  Window* window = Live(handle);
  return window && window->parent ? HandleOf(window->parent) : nullptr;
}

BOOL WINAPI IsWindow(HWND handle) { return Live(handle) ? TRUE : FALSE; }

BOOL WINAPI DestroyWindow(HWND handle) {
  Window* window = Live(handle);
  if (!window) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  Destroy(window);
  return TRUE;
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                       DLGPROC dialogProc, LPARAM initParam) {
  if (!dialogTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE* base = reinterpret_cast<const BYTE*>(dialogTemplate);
  TemplateReader reader{base};
  DWORD style = reader.Dword();
  if ((style & 0xFFFF0000) == 0xFFFF0000 && (style & 0xFFFF) == 1) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the extended template is not read by this layer
    return nullptr;
  }
  DWORD exStyle = reader.Dword();
  WORD count = reader.Word();
  short x = static_cast<short>(reader.Word());
  short y = static_cast<short>(reader.Word());
  short cx = static_cast<short>(reader.Word());
  short cy = static_cast<short>(reader.Word());
  std::string menu, className, caption, face;
  int menuOrdinal, classOrdinal;
  reader.NameOrOrdinal(menu, menuOrdinal);
  reader.NameOrOrdinal(className, classOrdinal);
  caption = reader.String();
  if (style & DS_SETFONT) {
    reader.Word();  // point size: the layer's base units are fixed
    face = reader.String();
  }
  Window* parentWindow = Live(parent);
  if ((style & WS_CHILD) && !parentWindow) {
    SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD: a child window needs a parent
    return nullptr;
  }
  Window* dialog = NewWindow(className.empty() ? "#32770" : className, caption, style, parentWindow);
  dialog->exStyle = exStyle;
  dialog->instance = instance;
  dialog->dialogProc = dialogProc;
  dialog->rect = {PixelsX(x), PixelsY(y), PixelsX(x) + PixelsX(cx), PixelsY(y) + PixelsY(cy)};
  for (WORD i = 0; i < count; ++i) {
    reader.AlignDword(base);
    DWORD itemStyle = reader.Dword();
    DWORD itemExStyle = reader.Dword();
    short ix = static_cast<short>(reader.Word());
    short iy = static_cast<short>(reader.Word());
    short icx = static_cast<short>(reader.Word());
    short icy = static_cast<short>(reader.Word());
    WORD id = reader.Word();
    std::string itemClass, itemText;
    int itemClassOrdinal, textOrdinal;
    reader.NameOrOrdinal(itemClass, itemClassOrdinal);
    reader.NameOrOrdinal(itemText, textOrdinal);
    WORD extra = reader.Word();
    reader.at += extra;
    itemClass = itemClassOrdinal >= 0 ? PredefinedClass(itemClassOrdinal) : RegisteredClassName(itemClass);
    if (itemStyle & WS_BORDER) {
      itemStyle &= ~static_cast<DWORD>(WS_BORDER);
      itemExStyle |= WS_EX_CLIENTEDGE;
    }
    Window* control = NewWindow(itemClass, itemText, itemStyle, dialog);
    control->exStyle = itemExStyle | WS_EX_NOPARENTNOTIFY;
    control->id = static_cast<short>(id);
    control->instance = instance;
    control->rect = {PixelsX(ix), PixelsY(iy), PixelsX(ix) + PixelsX(icx), PixelsY(iy) + PixelsY(icy)};
    if (IsClass(control, WC_LISTVIEWA)) control->list = std::make_unique<ListView>();
    if (IsClass(control, "Static") && (itemStyle & 0x1F) == SS_ICON) {
      control->icon = FindIcon(instance, itemText, textOrdinal);
      control->text.clear();
    }
  }
  HWND handle = HandleOf(dialog);
  // The first tab stop gets the focus that WM_INITDIALOG is told of.
  HWND focus = nullptr;
  for (Window* child : dialog->children) {
    if (child->style & WS_TABSTOP) {
      focus = HandleOf(child);
      break;
    }
  }
  if (dialogProc) dialogProc(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam);
  return Live(handle) ? handle : nullptr;
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                               LPARAM initParam) {
  HRSRC resource = FindResourceA(reinterpret_cast<HMODULE>(instance), templateName, RT_DIALOG);
  if (!resource) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HGLOBAL data = LoadResource(reinterpret_cast<HMODULE>(instance), resource);
  if (!data) return nullptr;
  return CreateDialogIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(LockResource(data)), parent, dialogProc,
                                    initParam);
}

}  // extern "C"
