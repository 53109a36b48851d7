// The module list page: dialog 201 and its procedure, which fills the list once.
#pragma once

#include "../platform/win32.h"
#include "../resources/resource.h"

// What a column shows for one file, given the row's path and whether that path is whole (a cut
// path names some other file): a pointer to the text, which is `path` itself or written into
// `buffer` (kTextChars characters).
typedef LPSTR (*ColumnTextFunction)(LPSTR path, bool pathWhole, LPSTR buffer);
LPSTR PathColumnText(LPSTR path, bool pathWhole, LPSTR buffer);     // the path
LPSTR VersionColumnText(LPSTR path, bool pathWhole, LPSTR buffer);  // the file version, or empty
LPSTR SizeColumnText(LPSTR path, bool pathWhole, LPSTR buffer);     // the grouped size, or "0"

// One column of the page's list: its title string, its width in pixels (kRestOfTheList: what
// the other columns leave of the list's client width, less a scroll bar's thumb) and its text.
struct ModulePageColumn {
  UINT titleId;
  int width;
  ColumnTextFunction text;
};
constexpr int kRestOfTheList = 0;

// The page's columns from left to right; the first one's text is the list item's own. A column
// more is one row here (and its title string).
inline constexpr ModulePageColumn kModulePageColumns[] = {
    {IDS_COLUMN_MODULE, kRestOfTheList, PathColumnText},
    {IDS_COLUMN_VERSION, 60, VersionColumnText},
    {IDS_COLUMN_SIZE, 60, SizeColumnText},
};
constexpr int kModulePageColumnCount = static_cast<int>(sizeof(kModulePageColumns) / sizeof(kModulePageColumns[0]));

// The page's dialog procedure: fills the list on WM_INITDIALOG and returns TRUE; answers the list's
// custom draw, info tips, Ctrl+C and Ctrl+A (WM_NOTIFY) and its context menu (WM_CONTEXTMENU);
// returns FALSE for every other message.
INT_PTR CALLBACK ModulePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Inserts the page's columns and one row per file of the module inventory into the page's list.
void FillModuleList(HWND page);
