#include "RegFileText.h"

#include <cstdio>

namespace {

// The registry editor breaks hex data after the byte that brings a line to this many
// characters, ending the line with a backslash and indenting the next by two spaces.
constexpr size_t kHexLineLength = 77;

std::wstring Quoted(const std::wstring& text) {
  std::wstring quoted = L"\"";
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'"') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The bytes a hex form writes: a REGEDIT4 file holds strings in ANSI.
bool HexBytes(const CapturedValue& value, RegFileVersion version, std::string* bytes) {
  if (version == RegFileVersion::kRegedit5 || !IsStringType(value.type) || value.data.size() % 2 != 0) {
    bytes->assign(value.data.begin(), value.data.end());
    return true;
  }
  std::wstring wide(reinterpret_cast<const wchar_t*>(value.data.data()), value.data.size() / 2);
  return ToAnsi(wide, bytes);
}

void AppendHex(const std::string& bytes, std::wstring* line, std::wstring* text) {
  size_t column = line->size();
  for (size_t i = 0; i < bytes.size(); ++i) {
    wchar_t digits[4];
    std::swprintf(digits, 4, L"%02x", static_cast<unsigned char>(bytes[i]));
    *line += digits;
    column += 2;
    if (i + 1 < bytes.size()) {
      *line += L',';
      ++column;
      if (column >= kHexLineLength) {
        *line += L"\\\r\n  ";
        column = 2;
      }
    }
  }
  *text += *line;
}

bool AppendValue(const CapturedValue& value, RegFileVersion version, std::wstring* text, std::wstring* error) {
  std::wstring line = value.name.empty() ? L"@" : Quoted(value.name);
  line += L'=';
  std::wstring string;
  if (value.type == REG_SZ && ValueText(value, &string)) {
    *text += line + Quoted(string);
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    DWORD number = value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<DWORD>(value.data[3]) << 24;
    wchar_t digits[16];
    std::swprintf(digits, 16, L"dword:%08lx", static_cast<unsigned long>(number));
    *text += line + digits;
  } else {
    if (value.type == REG_BINARY) {
      line += L"hex:";
    } else {
      wchar_t prefix[24];
      std::swprintf(prefix, 24, L"hex(%lx):", static_cast<unsigned long>(value.type));
      line += prefix;
    }
    std::string bytes;
    if (!HexBytes(value, version, &bytes)) {
      *error = L"the data of value \"" + value.name + L"\" has characters the ANSI code page cannot hold";
      return false;
    }
    AppendHex(bytes, &line, text);
  }
  *text += L"\r\n";
  return true;
}

}  // namespace

bool ToAnsi(const std::wstring& text, std::string* ansi) {
  ansi->clear();
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return false;
  ansi->resize(size);
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), &(*ansi)[0], size,
                      nullptr, &usedDefault);
  return !usedDefault;
}

bool RegFileText(const CapturedTree& tree, RegFileVersion version, std::wstring* text, std::wstring* error) {
  *text = version == RegFileVersion::kRegedit5 ? L"Windows Registry Editor Version 5.00\r\n" : L"REGEDIT4\r\n";
  for (const CapturedKey& key : tree) {
    *text += L"\r\n[" + key.path + L"]\r\n";
    for (const CapturedValue& value : key.values) {
      if (!AppendValue(value, version, text, error)) return false;
    }
  }
  *text += L"\r\n";
  return true;
}
