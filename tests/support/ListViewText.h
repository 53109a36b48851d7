// Reading a list view's texts back, the way the tests check what a page shows.
#pragma once

#include <string>

#include "platform/win32.h"

// The text of one item or sub-item, asked for with LVM_GETITEMTEXTA into a buffer of
// `bufferSize` characters; a text the control leaves unterminated ends at the buffer's end.
std::string ItemText(HWND list, int index, int subItem, int bufferSize = 260);
