/*
 * Turns a captured registration into the XML of a side-by-side assembly manifest. ClassesKeys
 * indexes the captured keys by path beneath the classes root, and ManifestOutput goes over those
 * paths once each for type libraries, classes and interfaces. The type libraries come first
 * because the interface pass keeps only interfaces of the libraries found there. Each pass appends
 * to its own string, and the strings are joined at the end, where the schema wants them.
 */
#include "ManifestOutput.h"

#include <cwctype>
#include <map>
#include <vector>

#include "InstallPaths.h"
#include "XmlText.h"

namespace {

// The closing backslash keeps the roots themselves out and leaves a relative path such as
// CLSID\{...} once the prefix is cut. Keys under other roots are passed over.
const wchar_t* const kClassesRoots[] = {L"HKEY_CLASSES_ROOT\\", L"HKEY_CURRENT_USER\\Software\\Classes\\"};

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// Equal lengths turn MatchAt's prefix match into a whole one. Two empty texts need their own case,
// since MatchAt returns 0 for an empty `what`.
bool SameText(const std::wstring& a, const std::wstring& b) { return a.size() == b.size() && (a.empty() || MatchAt(a, 0, b)); }

// Yields one part more than there are backslashes, so the callers can tell the kind of key by the
// count: CLSID\{...}\InprocServer32 gives 3. An empty path gives one empty part.
std::vector<std::wstring> Components(const std::wstring& path) {
  std::vector<std::wstring> parts;
  for (size_t at = 0;;) {
    size_t end = path.find(L'\\', at);
    parts.push_back(path.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
    if (end == std::wstring::npos) return parts;
    at = end + 1;
  }
}

// The classes keys by their path beneath the classes root, compared without case.
class ClassesKeys {
 public:
  // The map holds pointers into `tree`, which has to stay alive and unchanged as long as this
  // object is used.
  explicit ClassesKeys(const CapturedTree& tree) {
    for (const CapturedKey& key : tree) {
      for (const wchar_t* root : kClassesRoots) {
        if (size_t length = MatchAt(key.path, 0, root)) {
          std::wstring relative = key.path.substr(length);
          order_.push_back(relative);
          keys_[Upper(relative)] = &key;
        }
      }
    }
  }

  const std::vector<std::wstring>& paths() const { return order_; }

  // The text of the value `name` of the key at `path`; empty when there is none.
  std::wstring Text(const std::wstring& path, const std::wstring& name = L"") const {
    auto found = keys_.find(Upper(path));
    if (found == keys_.end()) return L"";
    for (const CapturedValue& value : found->second->values) {
      std::wstring text;
      // A value that is not well-formed text is passed over like a missing one, so callers cannot
      // tell absent, malformed and empty apart.
      if (SameText(value.name, name) && (value.type == REG_SZ || value.type == REG_EXPAND_SZ) && ValueText(value, &text))
        return text;
    }
    return L"";
  }

 private:
  std::vector<std::wstring> order_;
  std::map<std::wstring, const CapturedKey*> keys_;
};

std::wstring Attribute(const wchar_t* name, const std::wstring& value) {
  return std::wstring(L" ") + name + L"=\"" + XmlEscaped(value) + L"\"";
}

// A type library's path: the DLL itself, or one of its TYPELIB resources as "<path>\<index>".
bool NamesDll(const std::wstring& text, const std::wstring& dllPath) {
  if (SameText(text, dllPath)) return true;
  // At least one digit must follow the backslash: for C:\a.dll, "C:\a.dll\2" goes on to the digit
  // check, while "C:\a.dll\" is refused by its length.
  if (text.size() <= dllPath.size() + 1 || !MatchAt(text, 0, dllPath) || text[dllPath.size()] != L'\\') return false;
  for (size_t i = dllPath.size() + 1; i < text.size(); ++i) {
    if (!std::iswdigit(text[i])) return false;
  }
  return true;
}

// LIBFLAG_FRESTRICTED, LIBFLAG_FCONTROL, LIBFLAG_FHIDDEN and LIBFLAG_FHASDISKIMAGE as the
// manifest names them.
std::wstring TypeLibFlags(const std::wstring& number) {
  static const struct {
    unsigned long bit;
    const wchar_t* name;
  } kFlags[] = {{1, L"RESTRICTED"}, {2, L"CONTROL"}, {4, L"HIDDEN"}, {8, L"HASDISKIMAGE"}};
  // The text is read as hexadecimal: "9" has bits 1 and 8 and gives "RESTRICTED,HASDISKIMAGE".
  // Empty text gives 0 and so no names.
  unsigned long flags = std::wcstoul(number.c_str(), nullptr, 16);
  std::wstring names;
  for (const auto& flag : kFlags) {
    if (flags & flag.bit) names += (names.empty() ? L"" : L",") + std::wstring(flag.name);
  }
  return names;
}

struct TypeLib {
  std::wstring tlbid, version, helpdir, flags;
};

}  // namespace

bool ManifestOutput(const CapturedTree& tree, const AssemblySource& source, std::string* bytes, std::wstring* error) {
  ClassesKeys keys(tree);
  std::wstring folder = FolderOf(source.dllPath);
  std::wstring classes, typelibs, interfaces;
  std::vector<std::wstring> tlbids;
  for (const std::wstring& path : keys.paths()) {
    std::vector<std::wstring> parts = Components(path);
    // Five parts are TypeLib\{id}\version\language\platform, whose default value is the library's
    // path. The help folder and flags hang from the version key, the first three parts.
    if (parts.size() == 5 && SameText(parts[0], L"TypeLib") && NamesDll(keys.Text(path), source.dllPath)) {
      std::wstring versionKey = parts[0] + L"\\" + parts[1] + L"\\" + parts[2];
      TypeLib typelib{parts[1], parts[2], keys.Text(versionKey + L"\\HELPDIR"),
                      TypeLibFlags(keys.Text(versionKey + L"\\FLAGS"))};
      // The help folder relative to the assembly's, where the manifest's helpdir points.
      if (SameText(typelib.helpdir, folder)) {
        typelib.helpdir.clear();
      } else if (MatchAt(typelib.helpdir, 0, folder + L"\\")) {
        // With the folder C:\App, "C:\App\Help" becomes "Help"; a help folder elsewhere keeps its
        // full path.
        typelib.helpdir = typelib.helpdir.substr(folder.size() + 1);
      }
      typelibs += L"    <typelib" + Attribute(L"tlbid", typelib.tlbid) + Attribute(L"version", typelib.version) +
                  Attribute(L"helpdir", typelib.helpdir) +
                  (typelib.flags.empty() ? L"" : Attribute(L"flags", typelib.flags)) + L" />\n";
      // Remembered for the interface pass, which matches each interface's TypeLib value against
      // these.
      tlbids.push_back(Upper(typelib.tlbid));
    }
  }
  for (const std::wstring& path : keys.paths()) {
    std::vector<std::wstring> parts = Components(path);
    // Only a class whose in-process server is this very DLL counts; the registered path must equal
    // `dllPath` in full, apart from case.
    if (parts.size() != 3 || !SameText(parts[0], L"CLSID") || !SameText(parts[2], L"InprocServer32") ||
        !SameText(keys.Text(path), source.dllPath))
      continue;
    std::wstring classKey = parts[0] + L"\\" + parts[1], clsid = parts[1];
    std::wstring progid = keys.Text(classKey + L"\\ProgID");
    std::wstring threading = keys.Text(path, L"ThreadingModel"), tlbid = keys.Text(classKey + L"\\TypeLib");
    std::wstring description = keys.Text(classKey);
    // The element is left open here, because whether it closes at once or takes child elements
    // depends on the ProgIDs gathered next.
    classes += L"    <comClass" + Attribute(L"clsid", clsid) +
               (threading.empty() ? L"" : Attribute(L"threadingModel", threading)) +
               (progid.empty() ? L"" : Attribute(L"progid", progid)) + (tlbid.empty() ? L"" : Attribute(L"tlbid", tlbid)) +
               (description.empty() ? L"" : Attribute(L"description", description));
    // The other ProgIDs of the class: the version-independent one first, then any <name>\CLSID
    // that names it.
    std::vector<std::wstring> others;
    std::wstring independent = keys.Text(classKey + L"\\VersionIndependentProgID");
    if (!independent.empty() && !SameText(independent, progid)) others.push_back(independent);
    for (const std::wstring& other : keys.paths()) {
      std::vector<std::wstring> names = Components(other);
      if (names.size() != 2 || !SameText(names[1], L"CLSID") || !SameText(keys.Text(other), clsid)) continue;
      // `progid` is already an attribute and `others` may hold the version-independent name, so a
      // name found again here is not listed twice.
      bool known = SameText(names[0], progid);
      for (const std::wstring& name : others) known = known || SameText(name, names[0]);
      if (!known) others.push_back(names[0]);
    }
    if (others.empty()) {
      classes += L" />\n";
      continue;
    }
    classes += L">\n";
    for (const std::wstring& name : others) classes += L"      <progid>" + XmlEscaped(name) + L"</progid>\n";
    classes += L"    </comClass>\n";
  }
  // A type library alone is not enough. On this return `bytes` has not been touched.
  if (classes.empty()) {
    *error = L"the registration of " + source.dllPath + L" names no class that the DLL serves, and an assembly "
             L"manifest lists classes";
    return false;
  }
  // The interfaces of its type libraries, marshaled by the proxy-stub class their key names.
  for (const std::wstring& path : keys.paths()) {
    std::vector<std::wstring> parts = Components(path);
    if (parts.size() != 2 || !SameText(parts[0], L"Interface")) continue;
    std::wstring tlbid = keys.Text(path + L"\\TypeLib"), proxyStub = keys.Text(path + L"\\ProxyStubClsid32");
    bool ours = false;
    for (const std::wstring& id : tlbids) ours = ours || SameText(id, tlbid);
    // An interface of another library, or one without a proxy-stub class, gets no element.
    if (!ours || proxyStub.empty()) continue;
    interfaces += L"  <comInterfaceExternalProxyStub" + Attribute(L"name", keys.Text(path)) + Attribute(L"iid", parts[1]) +
                  Attribute(L"proxyStubClsid32", proxyStub) + Attribute(L"tlbid", tlbid) + L" />\n";
  }
  // Only the last extension is cut: "A.B.dll" gives "A.B". Without a dot, rfind returns npos and
  // the whole name stays.
  std::wstring name = source.fileName.substr(0, source.fileName.rfind(L'.'));
  std::wstring xml = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  xml += L"<!-- The side-by-side assembly of " + XmlEscaped(source.fileName) +
         L", made by ZAVRegCapture.exe from what its DllRegisterServer writes. -->\n";
  xml += L"<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n";
  xml += L"  <assemblyIdentity type=\"win32\"" + Attribute(L"name", name) + Attribute(L"version", source.version) +
         Attribute(L"processorArchitecture", source.win64 ? L"amd64" : L"x86") + L" />\n";
  // Classes and type libraries belong inside the file element that serves them; the external
  // proxy-stub entries are children of the assembly and follow it.
  xml += L"  <file" + Attribute(L"name", source.fileName) + L">\n" + classes + typelibs + L"  </file>\n";
  xml += interfaces + L"</assembly>\n";
  *bytes = Utf8(xml);
  return true;
}
