// The registration run in a child process of the capture program, where a crash or an exit of the
// DLL cannot take the capture with it. The parent has made the capture key; the child redirects its
// own predefined roots into it, calls the DLL's DllRegisterServer and reports the outcome on a pipe.
#pragma once

#include <windows.h>

#include <string>

#include "ChildReport.h"

// The private first argument that makes the capture program the registration's child.
extern const wchar_t kRegistrationChildArgument[];

// Runs `dllPath`'s registration in a child process of this program, into the capture key of this
// process. Returns the Win32 error code of starting it; `*reported` is false when the child ended
// without a report, and `*exitCode` is its exit code.
LONG RunRegistrationChild(const std::wstring& dllPath, ChildReport* report, bool* reported, DWORD* exitCode);

// The child's side, for `ZAVRegCapture.exe --registration-child <pipe> <parent id> <DLL>`; its
// exit code.
int RegistrationChildMain(int argc, wchar_t** argv);
