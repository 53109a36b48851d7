// The export that shows the product's About box through the maker's About-box component.
#pragma once

#include "../platform/win32.h"

// 1 when the component was created and driven through the whole sequence, 0 when it could not be
// created. Returns only after the component's modal Show has returned.
extern "C" int WINAPI DisplayAboutBox(HWND parent);
