// The room that the ANSI form of a UTF-16 text takes.
#pragma once

#include "../platform/win32.h"

// The bytes that hold the ANSI form of `text` with its terminator, whatever the ANSI code page: a
// UTF-16 unit takes at most three bytes (UTF-8, the widest: three for a character of the BMP, four
// for the two units of one beyond it; a double-byte code page two).
inline int AnsiBufferBytes(LPCWSTR text) { return lstrlenW(text) * 3 + 1; }
