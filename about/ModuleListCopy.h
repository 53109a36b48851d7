// The module list as text, for a support ticket: the column titles, then the selected rows (all
// rows when none is selected), the texts of a line separated by tabs and each line ended by CR LF.
#pragma once

#include "../platform/win32.h"

// Writes the list's text into `text` (`size` characters, terminated) and returns its length
// without the terminator; with a buffer too small for the text and its terminator, leaves an empty
// text there (nothing with no buffer or a size of 0) and returns the length that the text needs.
int ModuleListText(HWND list, LPSTR text, int size);
// Puts the list's text on the clipboard as CF_TEXT (the ANSI code page) and CF_UNICODETEXT; false
// when the clipboard could not be had or the text not be made.
bool CopyModuleList(HWND list, HWND owner);
// Selects every row of the list.
void SelectAllModules(HWND list);
// The list's context menu at `screen` (the point of a right click; for the keyboard, -1, -1: at
// the focused row, or the list's corner): "Copy" copies the list.
void ShowModuleListMenu(HWND list, HWND owner, POINT screen);
