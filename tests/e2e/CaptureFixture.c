/* A self-registering DLL for the capture's tests: it writes through all three roots, values of
   each plain type and texts that need escaping in every output format (braces and a tab among
   them, which the installer's formatting and XML would change). With ZAV_FIXTURE_FAIL in
   the environment it fails after writing, as a registration that stops half-way does. Built with
   ZAV_FIXTURE_PACKAGED it leaves out the binary and the expandable value, which a package made
   with wixl cannot carry, so that its WiX fragment can be built and installed. */
#include <windows.h>
#include <olectl.h>

static void SetValue(HKEY root, const char* path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExA(root, path, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS) return;
  if (data) RegSetValueExA(key, name, 0, type, (const BYTE*)data, size);
  RegCloseKey(key);
}

__declspec(dllexport) HRESULT __stdcall DllRegisterServer(void) {
  static const char text[] = "a \"quoted\" C:\\folder\\ [bracketed] & <tagged> text";
  static const char braces[] = "{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640} a {b} c {{d}} } e {";
  static const char tab[] = "a\tb";
  DWORD number = 0x8000002A;
  char fail[4];
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", NULL, REG_SZ, text, sizeof(text));
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", "Number", REG_DWORD, &number, sizeof(number));
#ifndef ZAV_FIXTURE_PACKAGED
  {
    static const char expand[] = "%SystemRoot%\\system32";
    BYTE bytes[40];
    int i;
    for (i = 0; i < (int)sizeof(bytes); ++i) bytes[i] = (BYTE)(i * 7);
    SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", "Bytes", REG_BINARY, bytes, sizeof(bytes));
    SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", "Expand", REG_EXPAND_SZ, expand, sizeof(expand));
  }
#endif
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Empty", NULL, REG_SZ, NULL, 0);
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Formatted", "Braces", REG_SZ, braces, sizeof(braces));
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Formatted", "{Name}", REG_SZ, "x", 2);
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Formatted", "Tab", REG_SZ, tab, sizeof(tab));
  SetValue(HKEY_LOCAL_MACHINE, "Software\\Classes\\ZAVCaptureFixture.Machine", NULL, REG_SZ, "machine", 8);
  SetValue(HKEY_CURRENT_USER, "Software\\ZAVCaptureFixture", "Setting", REG_SZ, "user", 5);
  if (GetEnvironmentVariableA("ZAV_FIXTURE_FAIL", fail, sizeof(fail))) return SELFREG_E_CLASS;
  return S_OK;
}
