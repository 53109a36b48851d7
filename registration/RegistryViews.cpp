#include "RegistryViews.h"

#include "../module/Holders.h"

REGSAM OtherRegistryView() {
  if (sizeof(void*) == 8) return KEY_WOW64_32KEY;
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) return KEY_WOW64_64KEY;
  return 0;
}

bool GuidText(REFGUID guid, LPSTR text) {
  text[0] = '\0';
  WCHAR wide[kGuidTextSize];
  if (!StringFromGUID2(guid, wide, kGuidTextSize)) return false;
  return WideCharToMultiByte(CP_ACP, 0, wide, -1, text, kGuidTextSize, nullptr, nullptr) != 0;
}

bool OtherViewRegistersClass(REFCLSID classId) {
  REGSAM view = OtherRegistryView();
  if (!view) return false;
  char guid[kGuidTextSize];
  if (!GuidText(classId, guid)) return false;
  char name[64];
  wsprintfA(name, "CLSID\\%s\\InprocServer32", guid);
  RegistryKey server;
  return RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_QUERY_VALUE | view, server.put()) == ERROR_SUCCESS;
}
