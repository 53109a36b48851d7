// The module list page: dialog 201 and its procedure, which fills the list once.
#pragma once

#include "../platform/win32.h"

// The page's dialog procedure: fills the list on WM_INITDIALOG and returns TRUE; returns FALSE for
// every other message. It never reads the message parameters.
INT_PTR CALLBACK ModulePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Inserts the page's columns and one row per file of the module inventory into the page's list.
void FillModuleList(HWND page);
