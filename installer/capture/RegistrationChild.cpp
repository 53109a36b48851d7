#include "RegistrationChild.h"

#include <cwchar>
#include <vector>

#include "../../module/Holders.h"
#include "CaptureKey.h"
#include "ObjectHandle.h"

const wchar_t kRegistrationChildArgument[] = L"--registration-child";

namespace {

const HKEY kRedirectedRoots[kCaptureRootCount] = {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
                                                  HKEY_USERS};

constexpr DWORD kReportPollMs = 20;

// The child's report pipe, for the exception filter.
HANDLE reportPipe = nullptr;

// A crash in the DLL: reported as such, then the process ends at once, so that neither a debugger
// nor an error box is started and nothing more of the DLL runs.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  DWORD code = exception->ExceptionRecord->ExceptionCode;
  WriteChildReport(reportPipe, ChildOutcome::kCrashed, code);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// One argument as the C runtime splits a command line: quoted, each run of backslashes before a
// quote (or the closing one) doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring ModulePath(HMODULE module) {
  std::vector<WCHAR> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

// The DLL by its full path, with what it imports taken from the system directory only (after the
// side-by-side choices of this process), never from the folder of this program or of the DLL.
// A loader that predates LOAD_LIBRARY_SEARCH_SYSTEM32 rejects it with ERROR_INVALID_PARAMETER:
// there the DLL is loaded as regsvr32 loads it, its own folder searched first.
HMODULE LoadForRegistration(const std::wstring& dllPath) {
  std::vector<WCHAR> full(MAX_PATH);
  for (;;) {
    DWORD length = GetFullPathNameW(dllPath.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return nullptr;
    if (length < full.size()) break;
    full.resize(length);
  }
  HMODULE dll = LoadLibraryExW(full.data(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dll || GetLastError() != ERROR_INVALID_PARAMETER) return dll;
  return LoadLibraryExW(full.data(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// With HKEY_CLASSES_ROOT redirected, RegisterTypeLib of a user who is no administrator writes to the
// redirected root only after OaEnablePerUserTLibRegistration (oleaut32 of Windows 7 and later);
// bound at run time, from the system directory's oleaut32, where it exists.
void EnablePerUserTypeLibraries() {
  WCHAR system[MAX_PATH];
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (!length || length >= MAX_PATH) return;
  HMODULE oleaut32 = LoadLibraryW((std::wstring(system, length) + L"\\oleaut32.dll").c_str());
  if (!oleaut32) return;
  typedef void(WINAPI * EnableFunction)();
  auto enable = reinterpret_cast<EnableFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(oleaut32, "OaEnablePerUserTLibRegistration")));
  if (enable) enable();
  // oleaut32 stays loaded: the DLL registers its type library through it next.
}

typedef HRESULT(STDAPICALLTYPE* DllRegisterServerFunction)();

// Opens the parent's capture key roots and redirects this process's roots into them.
LONG RedirectRoots(DWORD parentId, RegistryKey (&roots)[kCaptureRootCount]) {
  RegistryKey captureKey;
  LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, CaptureKeyPath(parentId).c_str(), 0, KEY_ALL_ACCESS, captureKey.put());
  if (rc != ERROR_SUCCESS) return rc;
  for (int i = 0; i < kCaptureRootCount; ++i) {
    rc = RegOpenKeyExW(captureKey.get(), kCaptureRootNames[i], 0, KEY_ALL_ACCESS, roots[i].put());
    if (rc != ERROR_SUCCESS) return rc;
  }
  // The redirection lasts for the life of this process, which ends after its report.
  for (int i = 0; i < kCaptureRootCount; ++i) {
    rc = RegOverridePredefKey(kRedirectedRoots[i], roots[i].get());
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

int Report(ChildOutcome outcome, DWORD code, const std::wstring& dllPath = std::wstring()) {
  WriteChildReport(reportPipe, outcome, code, dllPath.c_str());
  // Nothing more of the DLL runs once the report is written: no detach of what it loaded.
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}

}  // namespace

int RegistrationChildMain(int argc, wchar_t** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  if (argc != 5) return 2;
  reportPipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
  DWORD parentId = std::wcstoul(argv[3], nullptr, 10);
  std::wstring dllPath = argv[4];
  SetUnhandledExceptionFilter(ReportCrash);

  EnablePerUserTypeLibraries();
  RegistryKey roots[kCaptureRootCount];
  LONG rc = RedirectRoots(parentId, roots);
  if (rc != ERROR_SUCCESS) return Report(ChildOutcome::kSetupFailed, rc);

  HMODULE dll = LoadForRegistration(dllPath);
  if (!dll) return Report(ChildOutcome::kLoadFailed, GetLastError(), dllPath);
  dllPath = ModulePath(dll);
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(dll, "DllRegisterServer")));
  if (!registerServer) return Report(ChildOutcome::kNoEntryPoint, GetLastError(), dllPath);
  HRESULT hr = registerServer();
  // Freed while the roots are still redirected, so that what its detach writes is captured too.
  FreeLibrary(dll);
  return Report(ChildOutcome::kRegistered, static_cast<DWORD>(hr), dllPath);
}

LONG RunRegistrationChild(const std::wstring& dllPath, ChildReport* report, bool* reported, DWORD* exitCode) {
  *reported = false;
  *exitCode = 0;
  SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
  HANDLE rawRead = nullptr, rawWrite = nullptr;
  if (!CreatePipe(&rawRead, &rawWrite, &inherited, 0)) return GetLastError();
  ObjectHandle readEnd(rawRead), writeEnd(rawWrite);
  if (!SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) return GetLastError();
  // The child's output goes to this program's standard error: what a DLL prints must not end up in
  // the captured file.
  HANDLE rawError = nullptr;
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error && error != INVALID_HANDLE_VALUE &&
      !DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &rawError, 0, TRUE, DUPLICATE_SAME_ACCESS))
    rawError = nullptr;
  ObjectHandle childError(rawError);

  std::wstring program = ModulePath(nullptr);
  std::wstring commandLine = Quoted(program) + L" " + kRegistrationChildArgument + L" " +
                             std::to_wstring(reinterpret_cast<uintptr_t>(writeEnd.get())) + L" " +
                             std::to_wstring(GetCurrentProcessId()) + L" " + Quoted(dllPath);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = childError.get();
  startup.hStdError = childError.get();
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started))
    return GetLastError();
  ObjectHandle process(started.hProcess), thread(started.hThread);
  writeEnd.reset();
  // Read while the child runs, so that a long report never fills the pipe; the end is the child's
  // rather than the pipe's, since a process that the DLL started may hold the pipe open for longer.
  std::string bytes;
  auto drain = [&] {
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) || !available) return;
      std::string chunk(available, '\0');
      DWORD read = 0;
      if (!ReadFile(readEnd.get(), &chunk[0], available, &read, nullptr) || !read) return;
      bytes.append(chunk, 0, read);
    }
  };
  while (WaitForSingleObject(process.get(), kReportPollMs) == WAIT_TIMEOUT) drain();
  drain();
  GetExitCodeProcess(process.get(), exitCode);
  *reported = LastChildReport(bytes, report);
  return ERROR_SUCCESS;
}
