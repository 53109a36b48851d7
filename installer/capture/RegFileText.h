// The registry editor's export files, REGEDIT4 and version 5.00: the same lines, ended by CR LF,
// in ANSI or in UTF-16.
#pragma once

#include <string>

#include "CapturedTree.h"

enum class RegFileVersion { kRegedit4, kRegedit5 };

// The file's text. Strings are quoted with \ and " escaped; DWORDs as dword:; every other value,
// and a string that is not a plain text, as hex: or hex(type): bytes, which in a REGEDIT4 file
// hold a string type's ANSI bytes. False, with `error` set, when a REGEDIT4 file cannot hold a
// character of the data.
bool RegFileText(const CapturedTree& tree, RegFileVersion version, std::wstring* text, std::wstring* error);

// `text` in the ANSI code page; false when a character has no exact form there.
bool ToAnsi(const std::wstring& text, std::string* ansi);

// A reg5 file as the registry editor writes it: UTF-16LE with a byte-order mark.
bool Reg5Output(const CapturedTree& tree, std::string* bytes, std::wstring* error);
// A REGEDIT4 file in the ANSI code page.
bool Reg4Output(const CapturedTree& tree, std::string* bytes, std::wstring* error);
