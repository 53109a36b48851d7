// For tests and screenshots: when the environment names a report file (ZAV_ABOUTPANEL_REPORT,
// a Windows path), the sheet writes down what it shows once it is up (its pages, their titles,
// texts and list rows) and closes itself. ZAV_ABOUTPANEL_HOLD_MS keeps each page in front for that
// long first, announcing it with the file "<report>.page<N>".
#pragma once

#include <windows.h>

class Panel;

// The sheet's callback (PSH_USECALLBACK).
int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM lParam);
// The panel whose calls and properties go into the report; null when no sheet is up.
void SetReportedPanel(const Panel* panel);
