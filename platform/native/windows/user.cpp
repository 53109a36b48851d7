// The window manager of the native layer: the table of live windows, their messages, queries and
// destruction, the system metrics, the focus and the keyboard's state, pop-up menus and the
// clipboard.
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

// Plays the window manager inside the process: an HWND is the address of a Window, and it counts
// as a window only while this table holds it. Functions that work on a window turn the handle back
// with Live, and SendMessageA is the hub that offers a message to the dialog procedure, the
// handler, the list view and the defaults, in that order. Input, menus, clipboard and metric
// overrides are separate singletons with a mutex each. Those mutexes are not recursive, so
// messages are sent with none of them held. The reset registered below puts all this state back to
// its start.
struct WindowTable {
  std::recursive_mutex lock;
  std::set<Window*> live;
};

WindowTable& Windows() {
  // Allocated once and never deleted, so the table can still be used while static objects are
  // being destroyed at exit; the other singletons here do the same.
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
// Negative means no override, and GetClientRect then uses the window's own rectangle.
std::atomic<int> g_listClientWidth{-1};

// What the window manager keeps beside its windows.
struct Input {
  std::mutex lock;
  // A plain pointer that Destroy clears, so that GetFocus does not hand out a deleted window.
  Window* focus = nullptr;
  // One byte per virtual key: the high bit says the key is down, the low bit that it is toggled.
  BYTE keys[256] = {};
  // The command the next pop-up menu acts as if the user had picked; 0 stands for no pick.
  UINT nextMenuChoice = 0;
  testhooks::PopupMenuShown lastMenu = {{}, {0, 0}, nullptr, 0};
};
Input& TheInput() {
  static Input* input = new Input;
  return *input;
}

struct Menu {
  std::vector<std::pair<UINT_PTR, std::string>> items;
};
struct Menus {
  std::mutex lock;
  std::set<Menu*> live;
};
Menus& TheMenus() {
  static Menus* menus = new Menus;
  return *menus;
}
Menu* LiveMenu(HMENU handle) {
  std::lock_guard<std::mutex> guard(TheMenus().lock);
  Menu* menu = reinterpret_cast<Menu*>(handle);
  // The handle is only compared with known addresses, so a stale or made-up one is refused without
  // being dereferenced.
  return TheMenus().live.count(menu) ? menu : nullptr;
}

struct Clipboard {
  std::mutex lock;
  bool open = false;
  // One memory handle per format. The entries stay when the clipboard is closed and are freed when
  // replaced or emptied.
  std::map<UINT, HANDLE> data;
};
Clipboard& TheClipboard() {
  static Clipboard* clipboard = new Clipboard;
  return *clipboard;
}

// The messages whose answer is what a dialog procedure returns, not its DWLP_MSGRESULT.
bool AnswersWithProcedureResult(UINT message) {
  // For these messages the return value is itself the answer, such as the brush for a WM_CTLCOLOR*
  // message.
  return message == WM_INITDIALOG || (message >= 0x0132 && message <= 0x0138) /* WM_CTLCOLOR* */;
}

void Destroy(Window* window) {
  // A WM_DESTROY handler or onDestroy may call DestroyWindow on the same window again; the flag
  // turns that into a no-op and prevents a second delete.
  if (window->destroying) return;
  window->destroying = true;
  while (!window->children.empty()) Destroy(window->children.back());
  // Sent while the window is still in the table, because SendMessageA refuses a handle that is not
  // live.
  SendMessageA(HandleOf(window), WM_DESTROY, 0, 0);
  if (window->onDestroy) window->onDestroy();
  {
    std::lock_guard<std::mutex> guard(TheInput().lock);
    if (TheInput().focus == window) TheInput().focus = nullptr;
  }
  if (window->parent) {
    std::vector<Window*>& siblings = window->parent->children;
    // The parent's loop over its children ends only because each child takes itself out of this
    // list.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  {
    WindowTable& table = Windows();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    // Leaves the table before the delete, so Live cannot return a pointer to freed memory.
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
  // Membership is tested by address before anything is read through the pointer. Null is never
  // inserted, so a null handle gives null.
  return table.live.count(window) ? window : nullptr;
}

HWND HandleOf(Window* window) { return reinterpret_cast<HWND>(window); }

Window* NewWindow(const std::string& className, const std::string& text, DWORD style, Window* parent) {
  Window* window = new Window;
  window->className = className;
  window->text = text;
  window->style = style;
  window->parent = parent;
  // The parent only lists the child. The window is freed by Destroy or by the reset, not by the
  // parent's destructor.
  if (parent) parent->children.push_back(window);
  WindowTable& table = Windows();
  std::lock_guard<std::recursive_mutex> guard(table.lock);
  table.live.insert(window);
  return window;
}

bool IsClass(const Window* window, const char* name) { return CompareNoCase(window->className.c_str(), name) == 0; }

int CopyText(const std::string& text, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // One place is kept for the terminator: "hello" with maxCount 4 copies "hel" and returns 3.
  int length = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount - 1)));
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}

HWND CreateHandledWindow(const char* className, const char* text, DWORD style, HWND parent, MessageHandler handler,
                         std::function<void()> onDestroy) {
  // A parent handle that is null or not live yields a window without a parent, not a failure.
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
    // Emptied before the deletes, so a lookup made meanwhile finds no half-destroyed window.
    table.live.clear();
  }
  // The list is flat and holds children as well as parents, and a Window's destructor leaves its
  // children alone, so each is deleted once. Neither WM_DESTROY nor onDestroy runs on this path.
  for (Window* window : all) delete window;
  {
    std::lock_guard<std::mutex> guard(TheMetrics().lock);
    TheMetrics().overrides.clear();
  }
  g_listClientWidth = -1;
  {
    Input& input = TheInput();
    std::lock_guard<std::mutex> guard(input.lock);
    input.focus = nullptr;
    std::fill(std::begin(input.keys), std::end(input.keys), 0);
    input.nextMenuChoice = 0;
    input.lastMenu = {{}, {0, 0}, nullptr, 0};
  }
  {
    std::lock_guard<std::mutex> guard(TheMenus().lock);
    for (Menu* menu : TheMenus().live) delete menu;
    TheMenus().live.clear();
  }
  // The clipboard's blocks go with global memory's own reset.
  std::lock_guard<std::mutex> guard(TheClipboard().lock);
  TheClipboard().open = false;
  TheClipboard().data.clear();
});

namespace testhooks {
void SetSystemMetric(int index, int value) {
  std::lock_guard<std::mutex> guard(TheMetrics().lock);
  TheMetrics().overrides[index] = value;
}
void SetListViewClientWidth(int width) { g_listClientWidth = width; }
void ChooseFromNextMenu(UINT command) {
  std::lock_guard<std::mutex> guard(TheInput().lock);
  // Good for one menu: TrackPopupMenu clears it whether or not the menu has such an item.
  TheInput().nextMenuChoice = command;
}
PopupMenuShown LastPopupMenu() {
  std::lock_guard<std::mutex> guard(TheInput().lock);
  return TheInput().lastMenu;
}
long OpenMenus() {
  std::lock_guard<std::mutex> guard(TheMenus().lock);
  // Counts menus created and not yet destroyed, which shows whether a caller released its own.
  return static_cast<long>(TheMenus().live.size());
}
}  // namespace testhooks

extern "C" {

int WINAPI GetSystemMetrics(int index) {
  {
    std::lock_guard<std::mutex> guard(TheMetrics().lock);
    auto it = TheMetrics().overrides.find(index);
    // Presence decides, not the value, so a metric can be overridden to 0.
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
  // Searches direct children only; if two share an id, the one created first wins.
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
  // A client edge takes two pixels on each side, so a 100 by 50 window has a 96 by 46 client area.
  // It takes precedence over a plain border, which costs one pixel a side and counts only for a
  // window with a parent.
  if (window->exStyle & WS_EX_CLIENTEDGE) {
    width -= 4;
    height -= 4;
  } else if (window->parent && (window->style & WS_BORDER)) {
    width -= 2;
    height -= 2;
  }
  // Applied after the edges are deducted, so the override is the final client width; the height is
  // left alone.
  if (window->list && g_listClientWidth >= 0) width = g_listClientWidth;
  rect->left = 0;
  rect->top = 0;
  // A window narrower than its edges, such as 3 pixels with a client edge, would come out at -1
  // and is reported as 0.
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
    if (AnswersWithProcedureResult(message)) return result;
    // The procedure may have destroyed its window, so the handle is looked up again before
    // `window` is read.
    if (!Live(handle)) return 0;
    // Nonzero means the procedure dealt with the message, and the answer is what it stored under
    // DWLP_MSGRESULT. Zero lets the message go on to the handler, the list view and the defaults.
    if (result) return window->msgResult;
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
    // wParam is the size of the buffer including the terminator, while WM_GETTEXTLENGTH below
    // leaves the terminator out.
    case WM_GETTEXT: return CopyText(window->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    case STM_GETICON: return reinterpret_cast<LRESULT>(window->icon);
    case WM_SETFONT:
      window->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(window->font);
    case WM_CONTEXTMENU:
      // DefWindowProc hands a child's context menu to its parent.
      return window->parent && (window->style & WS_CHILD) ? SendMessageA(HandleOf(window->parent), message, wParam, lParam)
                                                          : 0;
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

LONG WINAPI SetWindowLongA(HWND handle, int index, LONG value) {
  Window* window = Live(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  LONG old = 0;
  switch (index) {
    // The old value is returned, so 0 can mean either a failure or a style that was 0. No message
    // tells the window about the change.
    case GWL_STYLE: old = static_cast<LONG>(window->style); window->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: old = static_cast<LONG>(window->exStyle); window->exStyle = static_cast<DWORD>(value); return old;
    case GWL_ID: old = window->id; window->id = value; return old;
    default: SetLastError(1413); return 0;  // ERROR_INVALID_INDEX
  }
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index) {
  Window* window = Live(handle);
  // Read here at full pointer width, since GetWindowLongA returns a LONG. A window without a
  // dialog procedure falls through to the ordinary indexes.
  if (window && index == DWLP_MSGRESULT && window->dialogProc) return window->msgResult;
  return GetWindowLongA(handle, index);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
  Window* window = Live(handle);
  if (window && index == DWLP_MSGRESULT && window->dialogProc) {
    LONG_PTR old = window->msgResult;
    window->msgResult = value;
    return old;
  }
  // Style, extended style and id are 32 bits wide, so the value is cut to a LONG.
  return SetWindowLongA(handle, index, static_cast<LONG>(value));
}

HWND WINAPI GetFocus() {
  std::lock_guard<std::mutex> guard(TheInput().lock);
  return TheInput().focus ? HandleOf(TheInput().focus) : nullptr;
}

HWND WINAPI SetFocus(HWND handle) {
  Window* window = Live(handle);
  // A null handle is valid and takes the focus away from every window; only a non-null handle that
  // is not live fails. No focus messages are sent.
  if (handle && !window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(TheInput().lock);
  Window* old = TheInput().focus;
  TheInput().focus = window;
  return old ? HandleOf(old) : nullptr;
}

SHORT WINAPI GetKeyState(int virtualKey) {
  std::lock_guard<std::mutex> guard(TheInput().lock);
  BYTE state = TheInput().keys[virtualKey & 0xFF];
  // A key that is down must come out negative: 0x80 becomes 0xFF80 (-128), 0x81 becomes 0xFF81
  // (-127), and a key merely toggled gives 1.
  return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 1));
}

BOOL WINAPI GetKeyboardState(LPBYTE keyState) {
  if (!keyState) return FALSE;
  std::lock_guard<std::mutex> guard(TheInput().lock);
  // Copies all 256 bytes, so the caller's buffer must be that large.
  std::memcpy(keyState, TheInput().keys, sizeof(TheInput().keys));
  return TRUE;
}

BOOL WINAPI SetKeyboardState(LPBYTE keyState) {
  if (!keyState) return FALSE;
  std::lock_guard<std::mutex> guard(TheInput().lock);
  std::memcpy(TheInput().keys, keyState, sizeof(TheInput().keys));
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point) {
  Window* window = Live(handle);
  if (!window || !point) return FALSE;
  // Adds the window's offset and that of each ancestor. Point (1,2) in a child at (10,20) whose
  // parent is at (100,50) becomes (111,72).
  for (; window; window = window->parent) {
    point->x += window->rect.left;
    point->y += window->rect.top;
  }
  return TRUE;
}

HMENU WINAPI CreatePopupMenu() {
  Menu* menu = new Menu;
  std::lock_guard<std::mutex> guard(TheMenus().lock);
  TheMenus().live.insert(menu);
  return reinterpret_cast<HMENU>(menu);
}

BOOL WINAPI AppendMenuA(HMENU handle, UINT, UINT_PTR id, LPCSTR text) {
  Menu* menu = LiveMenu(handle);
  if (!menu) {
    SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
    return FALSE;
  }
  // The text is copied, so the caller may release its string afterwards; null becomes an empty
  // text.
  menu->items.emplace_back(id, text ? text : "");
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  Menu* menu = LiveMenu(handle);
  if (!menu || !Live(owner)) {
    SetLastError(menu ? 1400 : 1401);  // ERROR_INVALID_WINDOW_HANDLE, ERROR_INVALID_MENU_HANDLE
    return FALSE;
  }
  UINT chosen = 0;
  {
    Input& input = TheInput();
    std::lock_guard<std::mutex> guard(input.lock);
    // Replaces the record of the previous menu whole; the loop then adds this menu's texts in
    // order.
    input.lastMenu = {{}, {x, y}, owner, flags};
    for (const auto& item : menu->items) {
      input.lastMenu.items.push_back(item.second);
      // The preset choice counts only if the menu offers it: 5 is chosen from ids 3 and 5, but
      // from 3 and 4 nothing is.
      if (input.nextMenuChoice && item.first == input.nextMenuChoice) chosen = input.nextMenuChoice;
    }
    input.nextMenuChoice = 0;
  }
  // The caller asked for the id itself, with 0 for no choice, so no WM_COMMAND is sent.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // Sent after the input lock is released, because the owner may call GetFocus or open another
  // menu, and either would block on it.
  if (chosen) SendMessageA(owner, WM_COMMAND, chosen, 0);
  return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU handle) {
  std::lock_guard<std::mutex> guard(TheMenus().lock);
  Menu* menu = reinterpret_cast<Menu*>(handle);
  // One erase both checks the handle and retires it, so destroying a menu twice fails and does not
  // delete it again.
  if (!TheMenus().live.erase(menu)) {
    SetLastError(1401);
    return FALSE;
  }
  delete menu;
  return TRUE;
}

BOOL WINAPI OpenClipboard(HWND) {
  if (native::CallFails("OpenClipboard")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(TheClipboard().lock);
  // There is one opener at a time, and a second open fails even for the same caller until
  // CloseClipboard.
  if (TheClipboard().open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  TheClipboard().open = true;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  std::lock_guard<std::mutex> guard(TheClipboard().lock);
  if (!TheClipboard().open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  TheClipboard().open = false;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  if (native::CallFails("EmptyClipboard")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::map<UINT, HANDLE> held;
  {
    std::lock_guard<std::mutex> guard(TheClipboard().lock);
    if (!TheClipboard().open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    // The entries are moved out under the lock and freed after it is released, so GlobalFree runs
    // without the clipboard held.
    held.swap(TheClipboard().data);
  }
  for (const auto& entry : held) GlobalFree(entry.second);
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE memory) {
  if (native::CallFails("SetClipboardData")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE replaced = nullptr;
  {
    std::lock_guard<std::mutex> guard(TheClipboard().lock);
    if (!TheClipboard().open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    // A format seen for the first time gets a null slot, so there is nothing to free for it below.
    HANDLE& slot = TheClipboard().data[format];
    replaced = slot;
    slot = memory;
  }
  // Setting the same handle again must not free it. After success the clipboard frees the memory;
  // after a failure above it is still the caller's.
  if (replaced && replaced != memory) GlobalFree(replaced);
  return memory;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  std::lock_guard<std::mutex> guard(TheClipboard().lock);
  if (!TheClipboard().open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto found = TheClipboard().data.find(format);
  // The handle still belongs to the clipboard and is good until its format is replaced or the
  // clipboard emptied.
  return found == TheClipboard().data.end() ? nullptr : found->second;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::mutex> guard(TheClipboard().lock);
  // Unlike reading the data, this works without opening the clipboard.
  return TheClipboard().data.count(format) ? TRUE : FALSE;
}

DWORD WINAPI GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return 0x00FFFFFF;
    // Colours are stored as 0x00BBGGRR, so this is red 0x00, green 0x78, blue 0xD7.
    case COLOR_HIGHLIGHT: return 0x00D77800;
    case COLOR_HIGHLIGHTTEXT: return 0x00FFFFFF;
    default: return 0;
  }
}

// The system's brushes are never deleted: a mark per colour stands for each.
HBRUSH WINAPI GetSysColorBrush(int index) {
  static int marks[31];
  // The address of a mark serves as the handle: the same index gives the same brush each time, and
  // different indexes differ. The contents are not used.
  return index >= 0 && index < 31 ? reinterpret_cast<HBRUSH>(&marks[index]) : nullptr;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR text, int maxCount) {
  // Going through the message lets a dialog procedure or handler supply the text. A dead handle
  // gives 0, with the error set by SendMessageA.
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
    // Siblings follow creation order, and the last one has no next. This ends in null without
    // setting an error.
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
  // The Window is deleted in here, so neither `window` nor the handle may be used afterwards.
  Destroy(window);
  return TRUE;
}

}  // extern "C"
