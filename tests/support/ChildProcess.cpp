/*
 * Starts a command line, waits a bounded time and folds the exit code, a failed start and a
 * timeout into one int.
 */
#include "support/ChildProcess.h"

#include "platform/win32.h"

int RunAndWait(std::string commandLine, unsigned long timeoutMs) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    // The 99 reaches no caller: `code` keeps its -1 on this path.
    TerminateProcess(process.hProcess, 99);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
