#include "WixOutput.h"

#include "InstallPaths.h"
#include "NameBasedGuid.h"
#include "XmlText.h"

namespace {

// The namespace of the capture's component GUIDs.
const GUID kComponentNamespace = {0x6A1D4E40, 0x85C3, 0x4B7E, {0x9F, 0x02, 0x3C, 0x8D, 0x71, 0xA5, 0xB6, 0x40}};

std::wstring Folded(std::wstring text, bool upper) {
  if (!text.empty()) {
    upper ? CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()))
          : CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  }
  return text;
}

// The parts' names: a name that changes for any of the inputs gives another GUID.
bool ComponentGuid(const WixComponentSource& source, const wchar_t* part, std::wstring* guid) {
  std::wstring scope = source.scope == ClassesScope::kUser ? L"user" : L"machine";
  std::wstring name = Folded(source.fileName, false) + L"|" + scope + L"|" + part;
  if (std::wstring(part) != L"shared") {
    name = Folded(source.upgradeCode, true) + L"|" + name + L"|" + (source.win64 ? L"x64" : L"x86");
  }
  return NameBasedGuid(kComponentNamespace, Utf8(name), guid);
}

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

// The installer's formatted text: [#id] and [INSTALLDIR] for the DLL and its folder (the
// property ends with a separator, which takes the place of the folder's own), brackets and braces
// of the literal text as [\[], [\]], [\{] and [\}] (the installer takes {...} around a
// property for a group that vanishes with it).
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
      } else if (text[at] == L'[' || text[at] == L']' || text[at] == L'{' || text[at] == L'}') {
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

// One <RegistryValue> line; false for a type with no WiX form.
bool ValueElement(const CapturedValue& value, const Formatter& format, std::wstring* element) {
  std::wstring name = value.name.empty() ? L"" : L" Name=\"" + XmlEscaped(format(value.name)) + L"\"";
  std::wstring text;
  if (value.type == REG_SZ && ValueText(value, &text)) {
    *element = L"<RegistryValue" + name + L" Type=\"string\" Value=\"" + XmlEscaped(format(text)) + L"\" />";
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    long number = static_cast<long>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                    static_cast<DWORD>(value.data[3]) << 24);
    *element = L"<RegistryValue" + name + L" Type=\"integer\" Value=\"" + std::to_wstring(number) + L"\" />";
  } else {
    return false;
  }
  return true;
}

// The types that WiX has a form for but wixl does not build as that type: a multi-string stops
// it, and it writes an expandable or a binary value as a plain text, so the package would install
// a REG_SZ in its place.
const wchar_t* WixlCannotBuild(DWORD type) {
  switch (type) {
    case REG_MULTI_SZ: return L"a multi-string (REG_MULTI_SZ), which wixl cannot build";
    case REG_EXPAND_SZ: return L"an expandable string (REG_EXPAND_SZ), which wixl would install as a plain string";
    case REG_BINARY: return L"binary (REG_BINARY), which wixl would install as a string of hex digits";
    default: return nullptr;
  }
}

// Makes the first value of `entries` the key path of their component: the attribute goes last in
// the value's start tag.
void MarkFirstValueAsKeyPath(std::wstring* entries) {
  size_t tagEnd = entries->find(L'>', entries->find(L"<RegistryValue"));
  if ((*entries)[tagEnd - 1] == L'/') tagEnd -= 2;
  entries->insert(tagEnd, L" KeyPath=\"yes\"");
}

}  // namespace

bool WixOutput(const CapturedTree& tree, const WixComponentSource& source, std::string* bytes, std::wstring* error) {
  std::wstring fileId = Identifier(source.fileName);
  Formatter format(source.dllPath, fileId);
  std::wstring xml = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  xml += L"<!-- The registration of " + XmlEscaped(source.fileName) + L" as its DllRegisterServer writes it, captured by "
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
      if (const wchar_t* kind = WixlCannotBuild(value.type)) {
        *error = L"the value \"" + value.name + L"\" of " + key.path + L" is " + kind +
                 L": use --format reg5 or reg4, which carry it";
        return false;
      }
      if (!ValueElement(value, format, &element)) {
        *error = L"the value \"" + value.name + L"\" of " + key.path + L" has type " + std::to_wstring(value.type) +
                 L", which has no WiX form";
        return false;
      }
      entries += L"          " + element + L"\n";
    }
    entries += L"        </RegistryKey>\n";
  }
  std::wstring fileGuid, classesGuid, sharedGuid;
  if (!ComponentGuid(source, L"file", &fileGuid) || !ComponentGuid(source, L"classes", &classesGuid) ||
      !ComponentGuid(source, L"shared", &sharedGuid)) {
    *error = L"cannot make the component GUIDs: the platform's SHA-1 is not available";
    return false;
  }
  // Per user, the file cannot be the key path of HKCU entries (a per-user package needs a
  // registry value of HKCU there): they go into a component of their own.
  bool user = source.scope == ClassesScope::kUser;
  std::wstring win64 = source.win64 ? L" Win64=\"yes\"" : L"";
  std::wstring classesId = fileId + L".classes", sharedId = fileId + L".shared";
  xml += L"    <DirectoryRef Id=\"INSTALLDIR\">\n";
  xml += L"      <Component Id=\"" + fileId + L"\" Guid=\"" + fileGuid + L"\"" + win64 + L">\n";
  xml += L"        <File Id=\"" + fileId + L"\" Name=\"" + XmlEscaped(source.fileName) + L"\" Source=\"" +
         XmlEscaped(source.fileName) + L"\" KeyPath=\"yes\" />\n";
  if (!user) xml += viewEntries;
  xml += L"      </Component>\n";
  bool classesComponent = user && !viewEntries.empty();
  if (classesComponent) {
    MarkFirstValueAsKeyPath(&viewEntries);
    xml += L"      <Component Id=\"" + classesId + L"\" Guid=\"" + classesGuid + L"\"" + win64 + L">\n";
    xml += viewEntries;
    xml += L"      </Component>\n";
  }
  if (!sharedEntries.empty()) {
    // Its key path is its first value, the same in both packages.
    MarkFirstValueAsKeyPath(&sharedEntries);
    xml += L"      <Component Id=\"" + sharedId + L"\" Guid=\"" + sharedGuid + L"\"" + win64 + L">\n";
    xml += sharedEntries;
    xml += L"      </Component>\n";
  }
  xml += L"    </DirectoryRef>\n";
  xml += L"    <ComponentGroup Id=\"" + fileId + L"\">\n      <ComponentRef Id=\"" + fileId + L"\" />\n";
  if (classesComponent) xml += L"      <ComponentRef Id=\"" + classesId + L"\" />\n";
  if (!sharedEntries.empty()) xml += L"      <ComponentRef Id=\"" + sharedId + L"\" />\n";
  xml += L"    </ComponentGroup>\n  </Fragment>\n</Wix>\n";
  *bytes = Utf8(xml);
  return true;
}
