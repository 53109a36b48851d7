#include "WixOutput.h"

#include <cstdio>

#include "InstallPaths.h"

namespace {

// Fixed, so that every build's package carries the same component; the per-user form writes
// other keys and so is another component. The x64 DLL (captured by the x64 capture, since a
// capture runs in its DLL's bitness) is a file of its own in another folder, and its entries go
// to the 64-bit view: its own components, marked 64-bit.
const bool kCapturing64Bit = sizeof(void*) == 8;
const wchar_t* const kMachineComponentGuid =
    kCapturing64Bit ? L"{6A1D4E32-85C3-4B7E-9F02-3C8D71A5B640}" : L"{6A1D4E30-85C3-4B7E-9F02-3C8D71A5B640}";
const wchar_t* const kUserComponentGuid =
    kCapturing64Bit ? L"{6A1D4E33-85C3-4B7E-9F02-3C8D71A5B640}" : L"{6A1D4E31-85C3-4B7E-9F02-3C8D71A5B640}";
// The entries both views share: one component for both packages, alike in both (not 64-bit, since
// a shared key is the same from either view).
const wchar_t kMachineSharedGuid[] = L"{6A1D4E34-85C3-4B7E-9F02-3C8D71A5B640}";
const wchar_t kUserSharedGuid[] = L"{6A1D4E35-85C3-4B7E-9F02-3C8D71A5B640}";

// The classes roots of the two scopes, as the captured paths begin.
const wchar_t* const kClassesRoots[] = {L"HKEY_CLASSES_ROOT\\", L"HKEY_CURRENT_USER\\Software\\Classes\\"};

// True for a key that each registry view keeps for itself: beneath CLSID or Interface of a
// classes root, or the type library's path for one platform (the win16, win32 or win64 key
// beneath TypeLib\{...}\<version>\<lcid>).
bool IsViewKey(const std::wstring& path) {
  for (const wchar_t* root : kClassesRoots) {
    size_t at = MatchAt(path, 0, root);
    if (!at) continue;
    std::wstring rest = path.substr(at);
    if (MatchAt(rest, 0, L"CLSID\\") || MatchAt(rest, 0, L"Interface\\")) return true;
    if (!MatchAt(rest, 0, L"TypeLib\\")) return false;
    size_t last = rest.rfind(L'\\');
    std::wstring leaf = rest.substr(last + 1);
    int depth = 0;
    for (wchar_t c : rest) depth += c == L'\\';
    return depth == 4 && (MatchAt(leaf, 0, L"win32") == leaf.size() || MatchAt(leaf, 0, L"win64") == leaf.size() ||
                          MatchAt(leaf, 0, L"win16") == leaf.size());
  }
  return false;
}

struct RootName {
  const wchar_t* registry;
  const wchar_t* wix;
};
const RootName kRoots[] = {{L"HKEY_CLASSES_ROOT\\", L"HKCR"},
                           {L"HKEY_LOCAL_MACHINE\\", L"HKLM"},
                           {L"HKEY_CURRENT_USER\\", L"HKCU"},
                           {L"HKEY_USERS\\", L"HKU"}};

std::wstring XmlEscaped(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    switch (c) {
      case L'&': escaped += L"&amp;"; break;
      case L'<': escaped += L"&lt;"; break;
      case L'>': escaped += L"&gt;"; break;
      case L'"': escaped += L"&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The installer's formatted text: [#id] and [INSTALLDIR] for the DLL and its folder (the
// property ends with a separator, which takes the place of the folder's own), brackets of the
// literal text as [\[] and [\]].
class Formatter {
 public:
  Formatter(const std::wstring& dllPath, const std::wstring& fileId)
      : dllPath_(dllPath), folder_(FolderOf(dllPath)), fileId_(fileId) {}

  std::wstring operator()(const std::wstring& text) const {
    std::wstring formatted;
    for (size_t at = 0; at < text.size();) {
      if (size_t length = MatchAt(text, at, dllPath_)) {
        formatted += L"[#" + fileId_ + L"]";
        at += length;
      } else if (size_t folderLength = MatchAt(text, at, folder_);
                 folderLength && (at + folderLength == text.size() || text[at + folderLength] == L'\\')) {
        formatted += L"[INSTALLDIR]";
        at += folderLength + (at + folderLength < text.size() ? 1 : 0);
      } else if (text[at] == L'[' || text[at] == L']') {
        formatted += std::wstring(L"[\\") + text[at++] + L"]";
      } else {
        formatted += text[at++];
      }
    }
    return formatted;
  }

 private:
  std::wstring dllPath_, folder_, fileId_;
};

std::wstring FileName(const std::wstring& path) {
  size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// An identifier of the installer's tables: letters, digits, underscores and periods.
std::wstring Identifier(const std::wstring& name) {
  std::wstring id = name;
  for (wchar_t& c : id) {
    if (!(iswalnum(c) && c < 128) && c != L'_' && c != L'.') c = L'_';
  }
  if (id.empty() || !(iswalpha(id[0]) || id[0] == L'_')) id = L"_" + id;
  return id;
}

bool SplitRoot(const std::wstring& path, std::wstring* root, std::wstring* key) {
  for (const RootName& name : kRoots) {
    if (size_t length = MatchAt(path, 0, name.registry)) {
      *root = name.wix;
      *key = path.substr(length);
      return true;
    }
  }
  return false;
}

std::wstring Hex(const std::vector<BYTE>& data) {
  std::wstring hex;
  for (BYTE b : data) {
    wchar_t digits[4];
    std::swprintf(digits, 4, L"%02x", b);
    hex += digits;
  }
  return hex;
}

// One <RegistryValue> line; false for a type with no WiX form.
bool ValueElement(const CapturedValue& value, const Formatter& format, std::wstring* element) {
  std::wstring name = value.name.empty() ? L"" : L" Name=\"" + XmlEscaped(format(value.name)) + L"\"";
  std::wstring text;
  if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && ValueText(value, &text)) {
    const wchar_t* type = value.type == REG_SZ ? L"string" : L"expandable";
    *element = L"<RegistryValue" + name + L" Type=\"" + type + L"\" Value=\"" + XmlEscaped(format(text)) + L"\" />";
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    long number = static_cast<long>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                    static_cast<DWORD>(value.data[3]) << 24);
    *element = L"<RegistryValue" + name + L" Type=\"integer\" Value=\"" + std::to_wstring(number) + L"\" />";
  } else if (value.type == REG_BINARY) {
    *element = L"<RegistryValue" + name + L" Type=\"binary\" Value=\"" + Hex(value.data) + L"\" />";
  } else if (value.type == REG_MULTI_SZ && value.data.size() % 2 == 0) {
    *element = L"<RegistryValue" + name + L" Type=\"multiString\">";
    const wchar_t* strings = reinterpret_cast<const wchar_t*>(value.data.data());
    size_t units = value.data.size() / 2;
    for (size_t at = 0; at < units && strings[at];) {
      std::wstring part(strings + at);
      *element += L"<MultiStringValue>" + XmlEscaped(format(part)) + L"</MultiStringValue>";
      at += part.size() + 1;
    }
    *element += L"</RegistryValue>";
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool WixOutput(const CapturedTree& tree, const std::wstring& dllPath, ClassesScope scope, std::string* bytes,
               std::wstring* error) {
  std::wstring fileName = FileName(dllPath);
  std::wstring fileId = Identifier(fileName);
  Formatter format(dllPath, fileId);
  std::wstring xml = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  xml += L"<!-- The registration of " + XmlEscaped(fileName) + L" as its DllRegisterServer writes it, captured by "
         L"ZAVRegCapture.exe. -->\n";
  xml += L"<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n  <Fragment>\n";
  std::wstring viewEntries, sharedEntries;
  for (const CapturedKey& key : tree) {
    std::wstring& entries = IsViewKey(key.path) ? viewEntries : sharedEntries;
    std::wstring root, path;
    if (!SplitRoot(key.path, &root, &path)) {
      *error = L"the key " + key.path + L" lies under no root an installer writes";
      return false;
    }
    std::wstring attributes = L"Root=\"" + root + L"\" Key=\"" + XmlEscaped(format(path)) + L"\"";
    if (key.values.empty()) {
      // A container of the keys beneath it is made with them and goes when they go. A key
      // with nothing in it is the name "*" of the Registry table: made on install, removed with
      // the product.
      if (!key.hasSubkeys) entries += L"        <RegistryValue " + attributes + L" Name=\"*\" Type=\"string\" Value=\"\" />\n";
      continue;
    }
    entries += L"        <RegistryKey " + attributes + L">\n";
    for (const CapturedValue& value : key.values) {
      std::wstring element;
      if (!ValueElement(value, format, &element)) {
        *error = L"the value \"" + value.name + L"\" of " + key.path + L" has type " + std::to_wstring(value.type) +
                 L", which has no WiX form";
        return false;
      }
      entries += L"          " + element + L"\n";
    }
    entries += L"        </RegistryKey>\n";
  }
  bool user = scope == ClassesScope::kUser;
  std::wstring sharedId = fileId + L".shared";
  xml += L"    <DirectoryRef Id=\"INSTALLDIR\">\n";
  xml += L"      <Component Id=\"" + fileId + L"\" Guid=\"" + (user ? kUserComponentGuid : kMachineComponentGuid) + L"\"" +
         (kCapturing64Bit ? L" Win64=\"yes\"" : L"") + L">\n";
  xml += L"        <File Id=\"" + fileId + L"\" Name=\"" + XmlEscaped(fileName) + L"\" Source=\"" +
         XmlEscaped(fileName) + L"\" KeyPath=\"yes\" />\n";
  xml += viewEntries;
  xml += L"      </Component>\n";
  if (!sharedEntries.empty()) {
    // Its key path is its first value, the same in both packages: the attribute goes last in the
    // value's start tag.
    size_t tagEnd = sharedEntries.find(L'>', sharedEntries.find(L"<RegistryValue"));
    if (sharedEntries[tagEnd - 1] == L'/') tagEnd -= 2;
    sharedEntries.insert(tagEnd, L" KeyPath=\"yes\"");
    xml += L"      <Component Id=\"" + sharedId + L"\" Guid=\"" + (user ? kUserSharedGuid : kMachineSharedGuid) + L"\"" +
           (kCapturing64Bit ? L" Win64=\"yes\"" : L"") + L">\n";
    xml += sharedEntries;
    xml += L"      </Component>\n";
  }
  xml += L"    </DirectoryRef>\n";
  xml += L"    <ComponentGroup Id=\"" + fileId + L"\">\n      <ComponentRef Id=\"" + fileId + L"\" />\n";
  if (!sharedEntries.empty()) xml += L"      <ComponentRef Id=\"" + sharedId + L"\" />\n";
  xml += L"    </ComponentGroup>\n  </Fragment>\n</Wix>\n";

  bytes->clear();
  int size = WideCharToMultiByte(CP_UTF8, 0, xml.data(), static_cast<int>(xml.size()), nullptr, 0, nullptr, nullptr);
  bytes->resize(size);
  WideCharToMultiByte(CP_UTF8, 0, xml.data(), static_cast<int>(xml.size()), &(*bytes)[0], size, nullptr, nullptr);
  return true;
}
