// What the two XML formats share: escaped text and its UTF-8 bytes.
#pragma once

#include <string>

// `text` for an attribute or an element: & < > " escaped, and a tab as a character reference,
// since a parser reads any white space of an attribute back as a space.
std::wstring XmlEscaped(const std::wstring& text);

std::string Utf8(const std::wstring& text);
