// The window manager of the native layer: the table of live windows, their messages, queries and
// destruction, and the system metrics.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../../testhooks.h"
#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../include/user.h"
#include "window.h"

using native::CopyText;
using native::HandleOf;
using native::ListViewMessage;
using native::Live;
using native::Window;

namespace {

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

namespace native {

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

bool IsClass(const Window* window, const char* name) { return CompareNoCase(window->className.c_str(), name) == 0; }

int CopyText(const std::string& text, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  int length = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount - 1)));
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}

HWND CreateHandledWindow(const char* className, const char* text, DWORD style, HWND parent, MessageHandler handler,
                         std::function<void()> onDestroy) {
  Window* window = NewWindow(className, text ? text : "", style, Live(parent));
  window->handler = std::move(handler);
  window->onDestroy = std::move(onDestroy);
  return HandleOf(window);
}

}  // namespace native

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

BOOL WINAPI DestroyWindow(HWND handle) {
  Window* window = Live(handle);
  if (!window) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  Destroy(window);
  return TRUE;
}

}  // extern "C"
