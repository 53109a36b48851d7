// The DLL's own location inside the captured values, for files meant for another install folder.
#pragma once

#include <string>

#include "CapturedTree.h"

// The folder of a full file path, without the closing separator.
std::wstring FolderOf(const std::wstring& path);

// The last component of `path` as the file system spells it (a path given in another case still
// names the file on disk); the given component when the file cannot be found.
std::wstring FileNameOnDisk(const std::wstring& path);

// The length of the match of `what` at `at` in `text`, compared without case; 0 when none.
size_t MatchAt(const std::wstring& text, size_t at, const std::wstring& what);

// In every string value, the folder `from` (followed by a separator, or ending the text) becomes
// `to`; a closing separator of `to` is dropped first.
void ReplaceFolder(CapturedTree* tree, const std::wstring& from, std::wstring to);
