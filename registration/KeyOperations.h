// The registry operations beneath the script walk: removing a key tree and the two tests that
// decide whether unregistration may delete a key.
#pragma once

#include "../platform/win32.h"

// Removes parent\name and everything beneath it, deepest keys first. Returns the Win32 error of
// the open or of the first subtree that could not be removed (what went before stays removed),
// else RegDeleteKeyA's result.
LONG DeleteKeyTree(HKEY parent, LPCSTR name);
// TRUE when the key has at least one subkey; a failed query counts as none.
BOOL HasSubkeys(HKEY key);
// TRUE when the key holds a value other than its default value; a failed query answers FALSE.
BOOL HasNamedValues(HKEY key);
