/*
 * Turns the text of a .reg file or a WiX fragment into sorted V: and E: strings that can be
 * compared directly. Both readers split the text into lines, match each line against a key pattern
 * and a value pattern, and file every value under the key read last, so a key's line has to come
 * before its values. What the WiX side escapes or abbreviates is first put back into the .reg
 * spelling. Both then hand their entries, the keys seen and the set of keys already accounted for
 * to one last step, which adds the empty keys and sorts.
 */
#include "FormatEntries.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>

#include "CapturedEntries.h"

namespace {

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again: doubling each backslash ends. `from` must not be empty, as an empty string is
// found at every position.
std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    std::wstring line = text.substr(start, end - start);
    // Takes off one carriage return, so files with either line ending give the same lines.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
  }
  // What follows the last line break is a line too; it is empty when the text ends in a break, and
  // then matches neither pattern.
  lines.push_back(text.substr(start));
  return lines;
}

// Adds an E: entry for each key seen that has neither values nor subkeys, and sorts.
std::vector<std::wstring> Finished(std::vector<std::wstring> entries, const std::vector<std::wstring>& keys,
                                   const std::set<std::wstring>& valued) {
  for (const std::wstring& key : keys) {
    if (valued.count(key)) continue;
    // The separator belongs to the prefix: K\Empty makes K a parent, while a sibling such as K.1
    // does not.
    bool leaf = std::none_of(keys.begin(), keys.end(),
                             [&](const std::wstring& other) { return other.rfind(key + L"\\", 0) == 0; });
    if (leaf) entries.push_back(L"E:" + key);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::wstring XmlText(std::wstring text) {
  text = Replaced(text, L"&quot;", L"\"");
  text = Replaced(text, L"&lt;", L"<");
  text = Replaced(text, L"&gt;", L">");
  text = Replaced(text, L"&#9;", L"\t");
  // The ampersand comes last. Otherwise &amp;lt;, which stands for the text &lt;, would be decoded
  // twice and end as a bare <.
  return Replaced(text, L"&amp;", L"&");
}

std::wstring RegQuoted(const std::wstring& text) {
  // Backslashes are doubled before the quotes get theirs; the other way round, the backslash put
  // before a quote would be doubled as well.
  return L"\"" + Replaced(Replaced(text, L"\\", L"\\\\"), L"\"", L"\\\"") + L"\"";
}

}  // namespace

std::vector<std::wstring> RegEntries(const std::wstring& text) {
  static const std::wregex kKey(L"^\\[(.*)\\]$");
  // The name is matched with its quotes and escapes, so an equals sign or an escaped quote inside
  // it does not end it. The entry keeps that escaped form, which RegQuoted makes for the other
  // reader.
  static const std::wregex kValue(L"^(@|\"(?:[^\"\\\\]|\\\\.)*\")=(.*)$");
  static const std::wregex kStringHex(L"^hex\\([127]\\):.*");
  static const std::wregex kWideByte(L"([0-9a-f][0-9a-f]),00");
  bool version5 = text.rfind(L"Windows Registry Editor Version 5.00\r\n", 0) == 0;
  std::vector<std::wstring> entries, keys;
  std::set<std::wstring> valued;
  std::wstring key;
  // Long hex data continues on the next line after a backslash, indented by two spaces. Joining
  // these lines before the split lets the value pattern see the data whole.
  for (const std::wstring& line : Lines(Replaced(text, L"\\\r\n  ", L""))) {
    std::wsmatch match;
    if (std::regex_match(line, match, kKey)) {
      key = match[1];
      keys.push_back(key);
    } else if (std::regex_match(line, match, kValue)) {
      std::wstring data = match[2];
      // Each character's zero high byte is dropped: 25,00,41,00,00,00 becomes 25,41,00. This fits
      // text whose characters all lie below 0x100.
      if (version5 && std::regex_match(data, kStringHex)) data = std::regex_replace(data, kWideByte, L"$1");
      entries.push_back(L"V:" + key + L"|" + match[1].str() + L"=" + data);
      valued.insert(key);
    }
  }
  return Finished(entries, keys, valued);
}

std::vector<std::wstring> WixEntries(const std::string& utf8, const std::wstring& fileId, const std::wstring& dllPath) {
  // Matches an element that opens a key as well as a value element that carries its own root and
  // key; the last group tells whether it is the "*" entry of an empty key.
  static const std::wregex kKey(L"<Registry(Key|Value) Root=\"([A-Z]+)\" Key=\"([^\"]*)\"( Name=\"\\*\")?.*");
  static const std::wregex kValue(L"\\s*<RegistryValue( Name=\"([^\"]*)\")? Type=\"([a-z]+)\" Value=\"([^\"]*)\".*");
  // The folder keeps its closing backslash: C:\App\ZAVAbout.dll gives C:\App\.
  const std::wstring folder = dllPath.substr(0, dllPath.find_last_of(L'\\') + 1);
  auto text = [&](const std::wstring& formatted) {
    std::wstring plain = XmlText(formatted);
    plain = Replaced(plain, L"[#" + fileId + L"]", dllPath);
    plain = Replaced(plain, L"[INSTALLDIR]", folder);
    // Escaped brackets and braces are undone after the references. Undone earlier, an escaped
    // [INSTALLDIR] that is meant as plain text would turn into a reference and be replaced by the
    // folder.
    for (const wchar_t* c : {L"[", L"]", L"{", L"}"}) plain = Replaced(plain, L"[\\" + std::wstring(c) + L"]", c);
    return plain;
  };
  const std::pair<const wchar_t*, const wchar_t*> roots[] = {{L"HKCR", L"HKEY_CLASSES_ROOT"},
                                                             {L"HKLM", L"HKEY_LOCAL_MACHINE"},
                                                             {L"HKCU", L"HKEY_CURRENT_USER"},
                                                             {L"HKU", L"HKEY_USERS"}};
  std::vector<std::wstring> entries, keys;
  std::set<std::wstring> valued;
  std::wstring key;
  for (const std::wstring& line : Lines(Wide(utf8))) {
    std::wsmatch match;
    // A line without < gives npos, which substr would throw on; the minimum makes it an empty rest
    // instead.
    std::wstring rest = line.substr(std::min(line.find(L'<'), line.size()));
    if (std::regex_match(rest, match, kKey)) {
      std::wstring root = match[2];
      for (const auto& name : roots) {
        if (root == name.first) root = name.second;
      }
      key = root + L"\\" + text(match[3]);
      keys.push_back(key);
      if (match[4].matched) {
        entries.push_back(L"E:" + key);
        // Marks the key as accounted for, so Finished does not add a second E: entry for it.
        valued.insert(key);
      }
    } else if (std::regex_match(line, match, kValue)) {
      std::wstring name = match[1].matched ? RegQuoted(text(match[2])) : L"@";
      std::wstring type = match[3], value = text(match[4]), data;
      if (type == L"string") {
        data = RegQuoted(value);
      } else if (type == L"integer") {
        wchar_t digits[16];
        // The fragment holds the number signed: -2147483606 converts to the unsigned 0x8000002A
        // and prints as dword:8000002a.
        std::swprintf(digits, 16, L"dword:%08lx", static_cast<unsigned long>(std::stol(value)));
        data = digits;
      } else {
        // A type the reader does not know gives data that no .reg line has, so the comparison
        // fails and shows the type.
        data = L"<type " + type + L">";
      }
      entries.push_back(L"V:" + key + L"|" + name + L"=" + data);
      valued.insert(key);
    }
  }
  return Finished(entries, keys, valued);
}
