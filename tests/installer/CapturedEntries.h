// Captured entries written as the tests' tables write them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "CapturedTree.h"

// Takes the data as it is, with no terminator added and no check of the type, so a test can make
// an empty binary value or one of a type such as 0x20.
inline CapturedValue Bytes(const std::wstring& name, DWORD type, std::vector<BYTE> data) {
  return {name, type, std::move(data)};
}

// A string type's data as the registry holds it: UTF-16 with its terminator.
inline CapturedValue Text(const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) {
  // c_str() guarantees the terminator past the last character, so size() + 1 units can be read:
  // "v" gives the bytes 76 00 00 00.
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return {name, type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

// The number's bytes go lowest first, as REG_DWORD keeps them: 0x8000002A gives 2A 00 00 80.
inline CapturedValue Dword(const std::wstring& name, DWORD number) {
  return {name, REG_DWORD, {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)}};
}

// REG_MULTI_SZ: each string with its terminator, and one more.
inline CapturedValue Multi(const std::wstring& name, std::initializer_list<std::wstring> strings) {
  std::wstring joined;
  // L'\0' is appended as a character that counts towards the length. The strings a and b join to
  // four units, and Text adds the fifth that closes the list; an empty list leaves only that
  // closing one.
  for (const std::wstring& s : strings) joined += s + L'\0';
  return Text(name, joined, REG_MULTI_SZ);
}

// hasSubkeys is what the caller says; nothing here compares it with the other keys of the tree. A
// table that adds a subkey has to set it on the parent itself.
inline CapturedKey Key(const std::wstring& path, std::vector<CapturedValue> values = {}, bool hasSubkeys = false) {
  return {path, std::move(values), hasSubkeys};
}

inline std::wstring Wide(const std::string& utf8) {
  // The first call only measures. Because the length is given, no terminator is counted, and the
  // result's size is exactly that of the text.
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  // An empty text measures 0 and skips the second call, so the result stays empty.
  if (size) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
  return wide;
}

// The registration of ZAVAbout.dll in C:\App as the capture arranges it, in the registry editor's
// order.
inline CapturedTree ZavAboutTree(const std::wstring& root = L"HKEY_CLASSES_ROOT") {
  // The three GUIDs differ only in the end of their first group: 22 is the class, 21 the
  // interface, 20 the type library.
  const std::wstring clsid = root + L"\\CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}";
  const std::wstring iface = root + L"\\Interface\\{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}";
  const std::wstring typelib = root + L"\\TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}";
  // Each key comes before its subkeys, and a key's whole branch before its next sibling:
  // ZAVAbout.ZAVExtension\CurVer stands before ZAVAbout.ZAVExtension.1, although a plain string
  // sort would put the dot before the backslash.
  return {
      Key(root + L"\\CLSID", {}, true),
      Key(clsid, {Text(L"", L"ZAVExtension Class")}, true),
      Key(clsid + L"\\InprocServer32", {Text(L"", L"C:\\App\\ZAVAbout.dll"), Text(L"ThreadingModel", L"Apartment")}),
      Key(clsid + L"\\ProgID", {Text(L"", L"ZAVAbout.ZAVExtension.1")}),
      Key(clsid + L"\\Programmable"),
      Key(clsid + L"\\TypeLib", {Text(L"", L"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}")}),
      Key(clsid + L"\\VersionIndependentProgID", {Text(L"", L"ZAVAbout.ZAVExtension")}),
      Key(root + L"\\Interface", {}, true),
      Key(iface, {Text(L"", L"IZAVExtension")}, true),
      Key(iface + L"\\ProxyStubClsid32", {Text(L"", L"{00020424-0000-0000-C000-000000000046}")}),
      Key(iface + L"\\TypeLib", {Text(L"", L"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}"), Text(L"Version", L"1.0")}),
      Key(root + L"\\TypeLib", {}, true),
      Key(typelib, {}, true),
      Key(typelib + L"\\1.0", {Text(L"", L"ZAVAbout 1.0 Type Library")}, true),
      Key(typelib + L"\\1.0\\0", {}, true),
      Key(typelib + L"\\1.0\\0\\win32", {Text(L"", L"C:\\App\\ZAVAbout.dll")}),
      Key(typelib + L"\\1.0\\FLAGS", {Text(L"", L"0")}),
      Key(typelib + L"\\1.0\\HELPDIR", {Text(L"", L"C:\\App")}),
      Key(root + L"\\ZAVAbout.ZAVExtension", {Text(L"", L"ZAVExtension Class")}, true),
      Key(root + L"\\ZAVAbout.ZAVExtension\\CLSID", {Text(L"", L"{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")}),
      Key(root + L"\\ZAVAbout.ZAVExtension\\CurVer", {Text(L"", L"ZAVAbout.ZAVExtension.1")}),
      Key(root + L"\\ZAVAbout.ZAVExtension.1", {Text(L"", L"ZAVExtension Class")}, true),
      Key(root + L"\\ZAVAbout.ZAVExtension.1\\CLSID", {Text(L"", L"{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")}),
  };
}
