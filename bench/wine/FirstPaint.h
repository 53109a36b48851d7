// The About box's time to first paint: DisplayAboutBox until both pages of the box have painted,
// against a bare PropertySheetA of the same two dialog templates that shows the same texts and
// rows, fixed; then the library's own work measured piece by piece. Needs a display.
#pragma once

#include <string>

// `install`: the install directory (Windows path with its final backslash) that holds
// ZAVAbout.dll, AboutPanel.dll, the product's files and ZAVSESS.TXT.
int FirstPaintBench(const std::string& install);
