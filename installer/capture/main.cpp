// ZAVRegCapture.exe: the registry entries a COM DLL's DllRegisterServer writes, captured without
// touching the real registry and written as a registry editor file, a WiX fragment or an
// assembly manifest.
//   ZAVRegCapture.exe [--format reg5|reg4|wix|manifest] [--scope machine|user] [--install-dir DIR]
//                     [--upgrade-code {GUID}] PATH\ZAVAbout.dll
// Exit code 0 with the file on standard output; 2 for a usage, load or output error; 3 when the
// registration failed, crashed, ended the process, registered nothing or wrote where no installer
// writes. Each error is one line on standard error: to a console as its text, to a pipe or a file
// in UTF-8.
#include <windows.h>

#include <cstdio>
#include <string>

#include "Capture.h"
#include "FileVersion.h"
#include "ImageBitness.h"
#include "InstallPaths.h"
#include "ManifestOutput.h"
#include "Options.h"
#include "ReadBack.h"
#include "RegistrationChild.h"
#include "RegFileText.h"
#include "WixOutput.h"
#include "XmlText.h"

namespace {

constexpr int kUsageOrLoadError = 2;
constexpr int kRegistrationFailed = 3;

// One line on standard error. A console takes the text itself; a pipe or a file gets UTF-8, which
// holds every character of a path (a code page would fold those it lacks into look-alikes).
void WriteError(const std::wstring& line) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(error, &mode)) {
    WriteConsoleW(error, line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  std::string bytes = Utf8(line);
  WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int Fail(int exitCode, const std::wstring& message) {
  WriteError(L"ZAVRegCapture: " + message + L"\r\n");
  return exitCode;
}

int UsageError(const std::wstring& problem) {
  std::string usage = kUsage;  // ASCII
  WriteError(L"ZAVRegCapture: " + problem + L"; " + std::wstring(usage.begin(), usage.end()) + L"\r\n");
  return kUsageOrLoadError;
}

// "Win32 error 126 (The specified module could not be found.)", the system's text on one line.
std::wstring Described(const wchar_t* kind, DWORD code, bool hex) {
  wchar_t number[32];
  std::swprintf(number, 32, hex ? L"0x%08lX" : L"%lu", static_cast<unsigned long>(code));
  std::wstring described = std::wstring(kind) + L" " + number;
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length && text) {
    std::wstring message(text, length);
    for (wchar_t& c : message) {
      if (c == L'\r' || c == L'\n') c = L' ';
    }
    while (!message.empty() && message.back() == L' ') message.pop_back();
    if (!message.empty()) described += L" (" + message + L")";
  }
  LocalFree(text);
  return described;
}

// Small exit codes in decimal, as ExitProcess gives them; status codes in hex.
std::wstring ExitCodeText(DWORD code) {
  wchar_t text[16];
  std::swprintf(text, 16, code < 0x10000 ? L"%lu" : L"0x%08lX", static_cast<unsigned long>(code));
  return text;
}

int LoadFailed(const CaptureResult& capture) {
  // A DLL of the other bitness cannot load into this process; its own build's capture can.
  int bitness = ImageBitness(capture.dllPath);
  if (capture.code == ERROR_BAD_EXE_FORMAT && bitness != 0 && bitness != kOwnBitness)
    return UsageError(capture.dllPath + (bitness == 64 ? L" is a 64-bit DLL" : L" is a 32-bit DLL") +
                      L", and a capture runs in its DLL's bitness: use the " + (bitness == 64 ? L"x64" : L"x86") +
                      L" ZAVRegCapture.exe");
  return Fail(kUsageOrLoadError,
              L"cannot load " + capture.dllPath + L": " + Described(L"Win32 error", capture.code, false));
}

// The path of the first key without subkeys: the one a message names for the whole tree.
std::wstring FirstLeaf(const CapturedTree& tree) {
  for (const CapturedKey& key : tree) {
    if (!key.hasSubkeys) return key.path;
  }
  return tree.front().path;
}

int CaptureFailed(const CaptureResult& capture) {
  const std::wstring registration = L"DllRegisterServer of " + capture.dllPath;
  switch (capture.failedStep) {
    case CaptureStep::kCaptureKey:
      return Fail(kUsageOrLoadError, L"cannot set up the capture key: " + Described(L"Win32 error", capture.code, false));
    case CaptureStep::kWatch:
      return Fail(kUsageOrLoadError, L"cannot watch the real registry beneath HKEY_USERS: " +
                                         Described(L"Win32 error", capture.code, false));
    case CaptureStep::kChild:
      return Fail(kUsageOrLoadError, L"cannot start the registration's process: " +
                                         Described(L"Win32 error", capture.code, false));
    case CaptureStep::kLoad:
      return LoadFailed(capture);
    case CaptureStep::kEntryPoint:
      return Fail(kUsageOrLoadError, capture.dllPath + L" has no export DllRegisterServer: " +
                                         Described(L"Win32 error", capture.code, false));
    case CaptureStep::kCrashed:
      return Fail(kRegistrationFailed,
                  registration + L" crashed: " + Described(L"exception", static_cast<DWORD>(capture.code), true));
    case CaptureStep::kEnded:
      return Fail(kRegistrationFailed, registration + L" ended its process before it returned (exit code " +
                                           ExitCodeText(static_cast<DWORD>(capture.code)) + L")");
    case CaptureStep::kRealRegistryChanged:
      return Fail(kRegistrationFailed, registration + L" changed the real registry past the capture's redirection, at or "
                                           L"beneath " + capture.changedRealKey +
                                           L" (or another program did meanwhile); the capture holds nothing of it");
    case CaptureStep::kRegistration:
      return Fail(kRegistrationFailed,
                  registration + L" failed: " + Described(L"HRESULT", static_cast<DWORD>(capture.code), true));
    case CaptureStep::kUsersWritten:
      return Fail(kRegistrationFailed, registration + L" wrote HKEY_USERS\\" + FirstLeaf(capture.hku) +
                                           L", which no installer writes (kept from the real registry)");
    case CaptureStep::kReadBack:
      return Fail(kUsageOrLoadError,
                  L"cannot read the captured registration back: " + Described(L"Win32 error", capture.code, false));
    case CaptureStep::kNothingRegistered:
      return Fail(kRegistrationFailed, registration + L" returned S_OK but registered nothing");
    case CaptureStep::kDone:
      break;
  }
  return 0;
}

bool WriteOut(const std::string& bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  for (size_t at = 0; at < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(output, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr) || !written) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == kRegistrationChildArgument) return RegistrationChildMain(argc, argv);
  CaptureOptions options;
  if (argc == 2 && (std::wstring(argv[1]) == L"--help" || std::wstring(argv[1]) == L"/?")) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  std::wstring problem;
  if (!ParseOptions(argc, argv, &options, &problem)) return UsageError(problem);

  CaptureResult capture = CaptureRegistration(options.dllPath);
  if (capture.failedStep != CaptureStep::kDone) return CaptureFailed(capture);

  CapturedTree tree = ArrangeUnderRoots(capture, options.scope);
  if (!options.installDir.empty()) ReplaceFolder(&tree, FolderOf(capture.dllPath), options.installDir);
  std::string bytes;
  std::wstring error;
  bool written = false;
  std::wstring fileName = FileNameOnDisk(capture.dllPath);
  switch (options.format) {
    case OutputFormat::kReg5: written = Reg5Output(tree, &bytes, &error); break;
    case OutputFormat::kReg4: written = Reg4Output(tree, &bytes, &error); break;
    case OutputFormat::kWix:
      written = WixOutput(tree, {capture.dllPath, fileName, options.upgradeCode, options.scope, kOwnBitness == 64},
                          &bytes, &error);
      break;
    case OutputFormat::kManifest: {
      std::wstring version;
      if (!FileVersion(capture.dllPath, &version)) {
        return Fail(kUsageOrLoadError, capture.dllPath + L" has no version block, and an assembly manifest needs its version");
      }
      written = ManifestOutput(tree, {capture.dllPath, fileName, version, kOwnBitness == 64}, &bytes, &error);
      break;
    }
  }
  if (!written) return Fail(kUsageOrLoadError, error);
  if (!WriteOut(bytes)) return Fail(kUsageOrLoadError, L"cannot write the output: " + Described(L"Win32 error", GetLastError(), false));
  return 0;
}
