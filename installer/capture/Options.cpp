#include "Options.h"

#include "NameBasedGuid.h"

const char kUsage[] =
    "usage: ZAVRegCapture.exe [--format reg5|reg4|wix|manifest] [--scope machine|user] [--install-dir DIR] "
    "[--upgrade-code {GUID}] PATH\\ZAVAbout.dll";

namespace {

const wchar_t* const kOptionNames[] = {L"format", L"scope", L"install-dir", L"upgrade-code"};

bool TakeValue(int argc, const wchar_t* const* argv, int* at, std::wstring* value) {
  if (*at + 1 >= argc) return false;
  *value = argv[++*at];
  return true;
}

// C:\... or \\server\share\...: the registry records the folder as given, so it must not depend
// on the folder an installer happens to run in.
bool IsFullPath(const std::wstring& path) {
  bool drive = path.size() >= 3 && path[0] < 128 && iswalpha(path[0]) && path[1] == L':' &&
               (path[2] == L'\\' || path[2] == L'/');
  bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
  return drive || unc;
}

// "/format" for "--format": the Windows habit, which a DLL path never has.
bool IsSlashOption(const std::wstring& argument) {
  if (argument.size() < 2 || argument[0] != L'/') return false;
  for (const wchar_t* name : kOptionNames) {
    if (argument.compare(1, std::wstring::npos, name) == 0) return true;
  }
  return false;
}

bool Refuse(std::wstring* problem, const std::wstring& text) {
  *problem = text;
  return false;
}

}  // namespace

bool ParseOptions(int argc, const wchar_t* const* argv, CaptureOptions* options, std::wstring* problem) {
  for (int at = 1; at < argc; ++at) {
    std::wstring argument = argv[at], value;
    if (argument == L"--format") {
      if (!TakeValue(argc, argv, &at, &value)) return Refuse(problem, L"--format needs a value");
      if (value == L"reg5") {
        options->format = OutputFormat::kReg5;
      } else if (value == L"reg4") {
        options->format = OutputFormat::kReg4;
      } else if (value == L"wix") {
        options->format = OutputFormat::kWix;
      } else if (value == L"manifest") {
        options->format = OutputFormat::kManifest;
      } else {
        return Refuse(problem, L"unknown format \"" + value + L"\"");
      }
    } else if (argument == L"--scope") {
      if (!TakeValue(argc, argv, &at, &value)) return Refuse(problem, L"--scope needs a value");
      if (value == L"machine") {
        options->scope = ClassesScope::kMachine;
      } else if (value == L"user") {
        options->scope = ClassesScope::kUser;
      } else {
        return Refuse(problem, L"unknown scope \"" + value + L"\"");
      }
      options->scopeGiven = true;
    } else if (argument == L"--install-dir") {
      if (!TakeValue(argc, argv, &at, &options->installDir) || options->installDir.empty()) {
        return Refuse(problem, L"--install-dir needs a folder");
      }
      if (!IsFullPath(options->installDir)) {
        return Refuse(problem, L"--install-dir needs a full path (C:\\... or \\\\server\\share\\...), not \"" +
                          options->installDir + L"\"");
      }
    } else if (argument == L"--upgrade-code") {
      if (!TakeValue(argc, argv, &at, &options->upgradeCode) || !IsBracedGuid(options->upgradeCode)) {
        return Refuse(problem, L"--upgrade-code needs the package's UpgradeCode as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
      }
    } else if (IsSlashOption(argument)) {
      return Refuse(problem, L"unknown option " + argument + L" (options begin with --: --" + argument.substr(1) + L")");
    } else if (argument.size() > 1 && argument[0] == L'-') {
      return Refuse(problem, L"unknown option " + argument);
    } else if (!options->dllPath.empty()) {
      return Refuse(problem, L"unexpected argument \"" + argument + L"\" after the DLL \"" + options->dllPath +
                        L"\" (one capture takes one DLL)");
    } else {
      options->dllPath = argument;
    }
  }
  if (options->dllPath.empty()) return Refuse(problem, L"no DLL given");
  bool wix = options->format == OutputFormat::kWix, manifest = options->format == OutputFormat::kManifest;
  if ((wix || manifest) && !options->installDir.empty()) {
    return Refuse(problem, wix ? L"--install-dir is for the .reg formats; a WiX fragment names the folder [INSTALLDIR]"
                          : L"--install-dir is for the .reg formats; a manifest names the DLL's file beside it");
  }
  if (wix && options->upgradeCode.empty()) {
    return Refuse(problem, L"--format wix needs --upgrade-code {GUID}, the package's UpgradeCode, from which the component "
                      L"GUIDs are made");
  }
  if (!wix && !options->upgradeCode.empty()) return Refuse(problem, L"--upgrade-code is for --format wix");
  if (manifest && options->scopeGiven) {
    return Refuse(problem, L"--scope is for the .reg and wix formats; a manifest registers nothing");
  }
  return true;
}
