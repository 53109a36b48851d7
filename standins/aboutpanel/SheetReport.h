// For tests and screenshots: when the environment names a report file (ZAV_ABOUTPANEL_REPORT,
// a Windows path), the sheet writes down what it shows once it is up (its pages, their titles,
// texts and list rows, and for each page the texts that do not fit their controls) and closes
// itself. ZAV_ABOUTPANEL_HOLD_MS then first brings each page to the front in turn: once the page
// has painted, the sheet announces it with the file "<report>.page<N>" (the sheet's window
// rectangle on the screen, then each tab's) and waits until "<report>.page<N>.taken" appears, at
// most that many milliseconds; a page that a person brings to the front meanwhile (a click on its
// tab) is announced next, as it is, with the keyboard focus where it was left. A sheet that never came up, or closed before it was read, still leaves a report
// that says so.
#pragma once

#include <windows.h>

class Panel;

// The sheet's callback (PSH_USECALLBACK).
int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM lParam);
// Brackets PropertySheetA: the panel whose calls and properties go into the report, and what the
// sheet returned (with the last error right after it) once it is gone.
void BeginSheetReport(const Panel* panel);
void EndSheetReport(INT_PTR sheetResult, DWORD error);
