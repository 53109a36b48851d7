// The expansion of replacement markers on arbitrary text, with a map of a few pairs, under the
// single-byte and the double-byte code page (the first input byte chooses). A success must give
// a terminated text; every path must free what it allocated. And the text with each of its "%"
// characters doubled (a "%" byte inside a double-byte character is no "%" character) expands to
// the text itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/testhooks.h"
#include "registration/ExpandScript.h"
#include "registration/ReplacementMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  testhooks::ResetPlatform();
  testhooks::SetCodePage(data[0] & 1 ? 932 : 1252);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text = text.c_str();
  {
    ReplacementMap map;
    map.Add(L"Module", L"C:\\Dir\\ZAVAbout.dll");
    map.Add(L"MODULE2", L"%MODULE%");
    map.Add(L"x", L"");
    LPSTR expanded = reinterpret_cast<LPSTR>(1);
    HRESULT hr = ExpandScript(map, text.c_str(), &expanded);
    if (SUCCEEDED(hr) == (expanded == nullptr)) std::abort();
    if (expanded) {
      volatile size_t length = std::strlen(expanded);
      (void)length;
      CoTaskMemFree(expanded);
    }
    std::string escaped;
    for (LPCSTR p = text.c_str(); *p;) {
      LPCSTR next = CharNextA(p);
      escaped.append(p, next);
      if (next == p + 1 && *p == '%') escaped += '%';
      p = next;
    }
    hr = ExpandScript(map, escaped.c_str(), &expanded);
    if (FAILED(hr) || text != expanded) std::abort();
    CoTaskMemFree(expanded);
  }
  if (testhooks::ReadCounters().taskBlocks != 0) std::abort();
  return 0;
}
