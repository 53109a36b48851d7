// Name-based UUIDs (RFC 4122 version 5, SHA-1): the same name in the same namespace always gives
// the same UUID, and any other name another one, which is what a component GUID must be.
#pragma once

#include <windows.h>

#include <string>

// "{XXXXXXXX-XXXX-5XXX-YXXX-XXXXXXXXXXXX}" in upper case for `name` (its bytes as given) in
// `namespaceId`; false when the platform's SHA-1 cannot be had.
bool NameBasedGuid(const GUID& namespaceId, const std::string& name, std::wstring* guid);

// True for a GUID written as the installer's tables write one: {8-4-4-4-12 hexadecimal digits}.
bool IsBracedGuid(const std::wstring& text);
