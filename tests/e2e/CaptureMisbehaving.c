/* A DLL whose DllRegisterServer misbehaves as ZAV_MISBEHAVE in the environment says, for the
   capture's tests. Each way but "nothing" first writes one class key as a sound registration does.
     crash         dereferences null
     exit          calls ExitProcess(0)
     nothing       registers nothing and returns S_OK
     hang          waits a minute, long enough for the capture to be killed meanwhile
     users         writes HKEY_USERS\.DEFAULT\Software\ZAVCaptureBypass
     current-user  writes Software\ZAVCaptureBypass through RegOpenCurrentUser
     native-path   writes \Registry\User\<SID>\Software\ZAVCaptureBypass through NtCreateKey, a
                   path that no predefined key stands in */
#include <windows.h>
#include <sddl.h>
#include <winternl.h>
#include <string.h>

typedef LONG(NTAPI* NtCreateKeyFunction)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, ULONG, UNICODE_STRING*, ULONG,
                                         ULONG*);
typedef LONG(NTAPI* NtCloseFunction)(HANDLE);

static void CreateKey(HKEY root, const char* path) {
  HKEY key;
  if (RegCreateKeyExA(root, path, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS) return;
  RegSetValueExA(key, NULL, 0, REG_SZ, (const BYTE*)"misbehaving", 12);
  RegCloseKey(key);
}

static void WriteThroughNativePath(void) {
  HANDLE token;
  BYTE user[256];
  DWORD size = sizeof(user);
  WCHAR* sid = NULL;
  WCHAR path[256];
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  NtCreateKeyFunction create = (NtCreateKeyFunction)(void (*)(void))GetProcAddress(ntdll, "NtCreateKey");
  NtCloseFunction close = (NtCloseFunction)(void (*)(void))GetProcAddress(ntdll, "NtClose");
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  HANDLE key;
  if (!create || !close || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
  if (!GetTokenInformation(token, TokenUser, user, size, &size) ||
      !ConvertSidToStringSidW(((TOKEN_USER*)user)->User.Sid, &sid)) {
    CloseHandle(token);
    return;
  }
  CloseHandle(token);
  lstrcpyW(path, L"\\Registry\\User\\");
  lstrcatW(path, sid);
  lstrcatW(path, L"\\Software\\ZAVCaptureBypass");
  LocalFree(sid);
  name.Buffer = path;
  name.Length = (USHORT)(lstrlenW(path) * sizeof(WCHAR));
  name.MaximumLength = name.Length;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, NULL, NULL);
  if (create(&key, KEY_ALL_ACCESS, &attributes, 0, NULL, 0, NULL) != 0) return;
  RegSetValueExA((HKEY)key, NULL, 0, REG_SZ, (const BYTE*)"misbehaving", 12);
  close(key);
}

__declspec(dllexport) HRESULT __stdcall DllRegisterServer(void) {
  char mode[32] = "";
  GetEnvironmentVariableA("ZAV_MISBEHAVE", mode, sizeof(mode));
  if (strcmp(mode, "nothing") == 0) return S_OK;
  CreateKey(HKEY_CLASSES_ROOT, "ZAVCaptureMisbehaving");
  if (strcmp(mode, "crash") == 0) {
    static int* volatile nowhere = NULL; /* read at run time, so the compiler keeps the store */
    *nowhere = 1;
  } else if (strcmp(mode, "exit") == 0) {
    ExitProcess(0);
  } else if (strcmp(mode, "hang") == 0) {
    Sleep(60000);
  } else if (strcmp(mode, "users") == 0) {
    CreateKey(HKEY_USERS, ".DEFAULT\\Software\\ZAVCaptureBypass");
  } else if (strcmp(mode, "current-user") == 0) {
    HKEY user;
    /* A sloppy registration goes on whether or not the call succeeded. */
    if (RegOpenCurrentUser(KEY_WRITE, &user) == ERROR_SUCCESS) {
      CreateKey(user, "Software\\ZAVCaptureBypass");
      RegCloseKey(user);
    }
  } else if (strcmp(mode, "native-path") == 0) {
    WriteThroughNativePath();
  }
  return S_OK;
}
