#include "RegFileText.h"

bool Reg5Output(const CapturedTree& tree, std::string* bytes, std::wstring* error) {
  std::wstring text;
  if (!RegFileText(tree, RegFileVersion::kRegedit5, &text, error)) return false;
  // UTF-16LE after the byte-order mark FF FE; the units are written low byte first on any host.
  bytes->assign("\xff\xfe");
  for (wchar_t unit : text) {
    bytes->push_back(static_cast<char>(unit & 0xff));
    bytes->push_back(static_cast<char>((unit >> 8) & 0xff));
  }
  return true;
}
