// Test helpers for the registration tests: a registry subtree as text, and small writers.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

// Every key beneath parent\name in enumeration order, each followed by its values sorted by name:
//   "path"  for a key,  "path|name=S:text" / "=D:number" / "=B:hex" for a value ("@" = default).
// Empty when the key does not exist.
std::vector<std::string> DumpTree(HKEY parent, const char* name);
bool KeyExists(HKEY parent, const char* name);
void CreateKeyForTest(HKEY parent, const char* name);
void SetStringForTest(HKEY parent, const char* keyName, const char* valueName, const char* text);

// A script whose body stands inside the scratch key HKCU\Software\ZAVAboutTests\<leaf>; the
// levels above it are marked NoRemove, so unregistering never touches them.
std::string InScratch(const std::string& leaf, const std::string& body);
// The leaf name of a scratch key's path.
std::string LeafOf(const std::string& path);
