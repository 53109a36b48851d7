// What the library's registry script leaves under HKEY_CLASSES_ROOT for ZAVExtension, line by
// line as DumpTree writes it: one place for the expectation of every registration test.
#pragma once

#include <string>
#include <vector>

extern const char kZAVExtensionClassKey[];  // CLSID\{6A1D4E22-...}
extern const char kZAVExtensionProgId[];
extern const char kZAVExtensionIndependentProgId[];

// The version-dependent ProgID's key, then the version-independent one's, in DumpTree's order.
std::vector<std::string> ZAVExtensionProgIdEntries();
std::vector<std::string> ZAVExtensionIndependentProgIdEntries();
// The class key for a library file at `module`, sorted.
std::vector<std::string> ZAVExtensionClassEntries(const std::string& module);

std::vector<std::string> SortedLines(std::vector<std::string> lines);
