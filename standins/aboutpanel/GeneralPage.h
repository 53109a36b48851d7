// The first page of the About box: banner, name, version, SKU and the support texts.
#pragma once

#include <windows.h>
#include <prsht.h>

class Panel;

// The page reads the panel's properties when its window is created; the panel outlives the sheet.
HPROPSHEETPAGE CreateGeneralPage(Panel* panel);
