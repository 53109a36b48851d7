// Runs the registry script that a built ZAVAbout.dll carries, against the real registry:
//   RunLibraryScript register|unregister <dll path>
// Exit code 0 when the run returned S_OK, else 1; the HRESULT is printed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "registration/RegistryScript.h"
#include "resources/resource.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "register") != 0 && std::strcmp(argv[1], "unregister") != 0)) {
    std::fprintf(stderr, "usage: RunLibraryScript register|unregister <dll>\n");
    return 2;
  }
  HMODULE module = LoadLibraryExA(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %lu\n", argv[2], GetLastError());
    return 2;
  }
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_ZAVEXTENSION), "REGISTRY");
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes) {
    std::fprintf(stderr, "no registry script in %s\n", argv[2]);
    return 2;
  }
  std::string text(bytes, SizeofResource(module, found));
  FreeLibrary(module);

  // The path lands in a quoted token: its quotes are doubled.
  std::string path;
  for (const char* p = argv[2]; *p; ++p) path += (*p == '\'') ? std::string("''") : std::string(1, *p);
  std::vector<WCHAR> wide(path.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  ReplacementMap map;
  if (FAILED(map.Add(L"Module", wide.data()))) return 1;
  RegistryScript script(&map);
  HRESULT hr = script.Run(text.c_str(), std::strcmp(argv[1], "register") == 0);
  std::printf("%s: 0x%08lx\n", argv[1], static_cast<unsigned long>(hr));
  return hr == S_OK ? 0 : 1;
}
