// The capture's three formats read back into one list of entries, sorted, so that the formats can
// be compared entry by entry:
//   V:<key>|<name>=<data>   a value, name and data as a version 5 .reg file writes them (a string
//                           type's hex bytes reduced to one byte per character)
//   E:<key>                 a key with no values and no subkeys
// The readers know the writers' own layout (one element or value per line), nothing more.
#pragma once

#include <string>
#include <vector>

// A .reg file's text: version 5 or REGEDIT4 (a REGEDIT4 string type's hex bytes are already one
// per character).
std::vector<std::wstring> RegEntries(const std::wstring& text);

// A WiX fragment, UTF-8: [#<fileId>] stands for `dllPath` and [INSTALLDIR] for its folder with the
// closing separator.
std::vector<std::wstring> WixEntries(const std::string& utf8, const std::wstring& fileId, const std::wstring& dllPath);
