// The expansion of a registry script's replacement markers ("%name%") before it is parsed.
#pragma once

#include "../platform/win32.h"
#include "ReplacementMap.h"

// Replaces every marker of `script` by its value in `map` and "%%" by "%". On success *expanded
// is the new NUL-terminated text in task memory, the caller's to free; on failure it is null:
// DISP_E_EXCEPTION for an unclosed marker or an unknown name, E_FAIL for a name over 31 bytes,
// E_OUTOFMEMORY.
HRESULT ExpandScript(const ReplacementMap& map, LPCSTR script, LPSTR* expanded);
