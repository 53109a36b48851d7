#include "ExpandScript.h"

#include "TextBuilder.h"

namespace {

const int kMaxNameBytes = 31;

// The marker whose name starts at `name`; on success *end is on its closing "%".
HRESULT ExpandMarker(const ReplacementMap& map, LPCSTR name, LPCSTR* end, TextBuilder& output) {
  LPCSTR close = name;
  while (*close && *close != '%') close = CharNextA(close);
  if (!*close) return DISP_E_EXCEPTION;
  int length = static_cast<int>(close - name);
  if (length > kMaxNameBytes) return E_FAIL;
  char buffer[kMaxNameBytes + 1];
  lstrcpynA(buffer, name, length + 1);
  LPCWSTR value = nullptr;
  HRESULT hr = map.Find(buffer, &value);
  if (FAILED(hr)) return hr;
  if (!value) return DISP_E_EXCEPTION;
  *end = close;
  return output.AppendText(value);
}

}  // namespace

HRESULT ExpandScript(const ReplacementMap& map, LPCSTR script, LPSTR* expanded) {
  *expanded = nullptr;
  TextBuilder output;
  HRESULT hr = output.Start(2 * static_cast<DWORD>(lstrlenA(script)));
  if (FAILED(hr)) return hr;
  for (LPCSTR p = script; *p; p = CharNextA(p)) {
    if (*p != '%') {
      hr = output.AppendChar(p);
    } else {
      p = CharNextA(p);
      if (*p == '%')
        hr = output.AppendChar(p);
      else
        hr = ExpandMarker(map, p, &p, output);
    }
    if (FAILED(hr)) return hr;
  }
  // The terminator is a one-byte character; the second zero only keeps the read in bounds.
  static const char kTerminator[2] = {'\0', '\0'};
  hr = output.AppendChar(kTerminator);
  if (FAILED(hr)) return hr;
  *expanded = output.Release();
  return S_OK;
}
