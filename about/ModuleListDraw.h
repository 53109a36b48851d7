// How the module list shows its paths: the path column drawn by the page with the ellipsis
// inside the folder part, so that the file name stays whole, and the whole path as the row's tip
// where the column cuts it. The list keeps its texts; only what is drawn changes.
#pragma once

#include "../platform/win32.h"
#include "ModuleInventory.h"

// Room for a path as DrawTextA with DT_MODIFYSTRING may leave it: the path and an ellipsis.
constexpr int kDrawnPathChars = kPathChars + 4;

// Draws `path` into `box` on `dc` in one line, the folder part shortened with an ellipsis where
// the whole path does not fit, and copies into `shown` the text as it was drawn.
void DrawPathText(HDC dc, LPCSTR path, RECT* box, char shown[kDrawnPathChars]);
// The page's answer to the list's NM_CUSTOMDRAW: the path column's cells are drawn here, every
// other cell by the list itself.
LRESULT DrawModuleListCell(NMLVCUSTOMDRAW* draw);
// Whether the path of row `item` is wider than its column's label, that is, drawn cut.
bool ModulePathIsCut(HWND list, int item);
// The page's answer to LVN_GETINFOTIPA: the whole path for a row whose path is cut, no tip else.
void FillModulePathTip(NMLVGETINFOTIPA* tip);
