/*
 * Splits file paths and swaps one folder for another in captured string values. ReplaceFolder
 * walks the values and Replaced rewrites each text, with MatchAt as the caseless comparison
 * beneath it.
 */
#include "InstallPaths.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Replaced(const std::wstring& text, const std::wstring& from, const std::wstring& to) {
  std::wstring result;
  for (size_t at = 0; at < text.size();) {
    size_t length = MatchAt(text, at, from);
    // The match has to end at a component boundary. With `from` C:\App, "C:\App\x.dll" is changed,
    // while in "C:\AppData" the next character is D and the text is copied as it is.
    if (length && (at + length == text.size() || IsSeparator(text[at + length]))) {
      result += to;
      at += length;
    } else {
      result += text[at++];
    }
  }
  return result;
}

}  // namespace

std::wstring FolderOf(const std::wstring& path) {
  size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring FileNameOnDisk(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return found.cFileName;
  }
  size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

size_t MatchAt(const std::wstring& text, size_t at, const std::wstring& what) {
  // `at` must not exceed the text's length, or the unsigned subtraction wraps. An empty `what`
  // matches nothing, which keeps Replaced from matching without advancing.
  if (what.empty() || text.size() - at < what.size()) return 0;
  return CompareStringOrdinal(text.c_str() + at, static_cast<int>(what.size()), what.c_str(),
                              static_cast<int>(what.size()), TRUE) == CSTR_EQUAL
             ? what.size()
             : 0;
}

void ReplaceFolder(CapturedTree* tree, const std::wstring& from, std::wstring to) {
  while (to.size() > 1 && IsSeparator(to.back())) to.pop_back();
  for (CapturedKey& key : *tree) {
    for (CapturedValue& value : key.values) {
      std::wstring text;
      if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ) || !ValueText(value, &text)) continue;
      std::wstring replaced = Replaced(text, from, to);
      const BYTE* bytes = reinterpret_cast<const BYTE*>(replaced.c_str());
      // The size counts the terminating NUL, without which ValueText would no longer take the data
      // as text.
      value.data.assign(bytes, bytes + (replaced.size() + 1) * sizeof(wchar_t));
    }
  }
}
