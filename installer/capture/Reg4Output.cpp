#include "RegFileText.h"

#include <cstdio>

bool Reg4Output(const CapturedTree& tree, std::string* bytes, std::wstring* error) {
  std::wstring text;
  if (!RegFileText(tree, RegFileVersion::kRegedit4, &text, error)) return false;
  if (!ToAnsi(text, bytes)) {
    wchar_t page[16];
    std::swprintf(page, 16, L"%u", GetACP());
    *error = L"the registration has characters that ANSI code page " + std::wstring(page) + L" cannot hold";
    return false;
  }
  return true;
}
