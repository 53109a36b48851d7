// Redirection of this program's own imports, for recording the calls that the linked library
// makes: the library calls every imported function through the program's import address table.
#pragma once

// Replaces the import table entry of `function` imported from `dll` (names without case) and
// returns the entry it held, or null when the program does not import that function.
void* PatchImport(const char* dll, const char* function, void* replacement);
