// What the window manager's files share, and what it offers the other parts of the native layer:
// windows as objects in a table of live windows, and plain windows with a message handler of their
// own, for windows that no template describes (a property sheet).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../include/user.h"

namespace native {

// Answers a message and sets `handled`; unhandled messages get the window manager's default.
using MessageHandler = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)>;

// What a list-view control stores.
struct ListView {
  struct Column {
    std::string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> items;  // sub-item texts, index 0 is the item's own
  std::vector<UINT> states;                      // each item's LVIS_* state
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
  MessageHandler handler;
  std::function<void()> onDestroy;
  std::unique_ptr<ListView> list;
  HICON icon = nullptr;
  HFONT font = nullptr;  // WM_SETFONT's; null: the system font
  LONG_PTR msgResult = 0;  // a dialog's DWLP_MSGRESULT
  bool destroying = false;
};

// The live window of a handle; null for a handle that is no window, or no longer one.
Window* Live(HWND handle);
HWND HandleOf(Window* window);
// A live window, appended to its parent's children.
Window* NewWindow(const std::string& className, const std::string& text, DWORD style, Window* parent);
bool IsClass(const Window* window, const char* name);
// Copies at most maxCount - 1 characters and a terminator; returns the characters copied.
int CopyText(const std::string& text, LPSTR buffer, int maxCount);
// The list-view control's answer to an LVM_* message; `handled` is false for any other message.
LRESULT ListViewMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

// A window of the given class and text; `onDestroy` runs once, after its children are destroyed.
HWND CreateHandledWindow(const char* className, const char* text, DWORD style, HWND parent, MessageHandler handler,
                         std::function<void()> onDestroy);

}  // namespace native
