// The registry operations beneath the script walk: removing a key tree and the two tests that
// decide whether unregistration may delete a key.
#pragma once

#include "../platform/win32.h"

// Room for the longest key name and its terminator: the registry allows 255 characters, and in
// the widest ANSI code page, UTF-8, one of them takes up to three bytes (a character beyond the
// first 65,536 takes four bytes but two of the 255).
const int kKeyNameBytes = 3 * 255 + 1;

// Removes parent\name and everything beneath it, deepest keys first. Returns the Win32 error of
// the open, of an enumeration that could not name the next subkey, or of the first subtree that
// could not be removed (what went before stays removed, the key stays), else RegDeleteKeyA's result.
LONG DeleteKeyTree(HKEY parent, LPCSTR name);
// TRUE when the key has at least one subkey; a failed query counts as none.
BOOL HasSubkeys(HKEY key);
// TRUE when the key holds a value other than its default value; a failed query answers FALSE.
BOOL HasNamedValues(HKEY key);
