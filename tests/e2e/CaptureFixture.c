/* A self-registering DLL for the capture's tests: it writes through all three roots, values of
   each plain type and texts that need escaping in every output format. With ZAV_FIXTURE_FAIL in
   the environment it fails after writing, as a registration that stops half-way does. */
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
  static const char expand[] = "%SystemRoot%\\system32";
  DWORD number = 0x8000002A;
  BYTE bytes[40];
  char fail[4];
  int i;
  for (i = 0; i < (int)sizeof(bytes); ++i) bytes[i] = (BYTE)(i * 7);
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", NULL, REG_SZ, text, sizeof(text));
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", "Number", REG_DWORD, &number, sizeof(number));
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", "Bytes", REG_BINARY, bytes, sizeof(bytes));
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Values", "Expand", REG_EXPAND_SZ, expand, sizeof(expand));
  SetValue(HKEY_CLASSES_ROOT, "ZAVCaptureFixture\\Empty", NULL, REG_SZ, NULL, 0);
  SetValue(HKEY_LOCAL_MACHINE, "Software\\Classes\\ZAVCaptureFixture.Machine", NULL, REG_SZ, "machine", 8);
  SetValue(HKEY_CURRENT_USER, "Software\\ZAVCaptureFixture", "Setting", REG_SZ, "user", 5);
  if (GetEnvironmentVariableA("ZAV_FIXTURE_FAIL", fail, sizeof(fail))) return SELFREG_E_CLASS;
  return S_OK;
}
