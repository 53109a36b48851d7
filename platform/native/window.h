// What the window manager offers the other parts of the native layer: plain windows with a
// message handler of their own, for windows that no template describes (a property sheet).
#pragma once

#include <functional>

#include "base.h"

namespace native {

// Answers a message and sets `handled`; unhandled messages get the window manager's default.
using MessageHandler = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)>;

// A window of the given class and text; `onDestroy` runs once, after its children are destroyed.
HWND CreateHandledWindow(const char* className, const char* text, DWORD style, HWND parent, MessageHandler handler,
                         std::function<void()> onDestroy);

}  // namespace native
