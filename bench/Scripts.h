// The registry scripts that the benchmarks run: the library's own, rooted beneath a scratch key
// of HKEY_CURRENT_USER, and synthetic ones of any size.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32.h"

// The scratch key, beneath HKEY_CURRENT_USER\Software, that rooted scripts write into.
constexpr const char* kScratchKey = "ZAVAboutBench";

// The library's registry script resource (IDR_ZAVEXTENSION) of `module`, as its bytes stand.
std::string LibraryScript(HMODULE module);
// `script`, whose one root block is HKCR, with that block moved beneath
// HKCU\Software\<kScratchKey>; both of those keys are marked NoRemove.
std::string RootedInScratchKey(const std::string& script);

// About `bytes` of script (never less): one HKCU root whose only key is absent from the
// registry, holding keys many levels deep and wide, values of all three types, quoted names and
// "%MODULE%" markers whose replacement never doubles the text. Unregistering it reads every
// token without touching the registry beyond the absent key.
std::string SyntheticScript(std::size_t bytes);
// The value that SyntheticScript's markers expand to.
constexpr const wchar_t* kSyntheticModule = L"C:\\Program Files\\Varnholt\\Keldrun\\ZAVAbout.dll";
