// The small host a program of the product is: a main window titled "Keldrun" whose Help menu
// shows the About box through ZAVAbout.dll, with that window as the box's parent (so the box is
// owned by it and modal to it).
//   KeldrunHost.exe [/about] [path of ZAVAbout.dll, by default the one beside this program]
// /about opens the box at start and ends the program when it closes (for runs without a person).
// Exit code 0 when every DisplayAboutBox call returned 1; 1 when one returned 0; 2 when the DLL
// or its export could not be found; 3 when the main window could not be created.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../../module/Holders.h"

namespace {

typedef int(WINAPI* DisplayAboutBoxFunction)(HWND);

constexpr UINT kCommandAbout = 100;
constexpr UINT kCommandExit = 101;
const char kWindowClass[] = "KeldrunHostMain";

struct Host {
  DisplayAboutBoxFunction display = nullptr;
  bool aboutAtStart = false;
  bool failed = false;  // a DisplayAboutBox call returned something other than 1
};
Host host;

void ShowAboutBox(HWND window) {
  int result = host.display(window);
  std::printf("DisplayAboutBox returned %d\n", result);
  std::fflush(stdout);
  if (result != 1) host.failed = true;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kCommandAbout) {
        ShowAboutBox(window);
        if (host.aboutAtStart) DestroyWindow(window);
        return 0;
      }
      if (LOWORD(wParam) == kCommandExit) {
        DestroyWindow(window);
        return 0;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT area;
      GetClientRect(window, &area);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      area.top += 16;
      area.left += 16;
      DrawTextA(dc, "Keldrun is protecting this computer.", -1, &area, DT_LEFT | DT_TOP | DT_SINGLELINE);
      SelectObject(dc, old);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HMENU CreateMainMenu() {
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, kCommandExit, "E&xit");
  HMENU help = CreatePopupMenu();
  AppendMenuA(help, MF_STRING, kCommandAbout, "&About Keldrun\x85");  // "…" in code page 1252
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
  return bar;
}

HWND CreateMainWindow(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassA(&windowClass)) return nullptr;
  return CreateWindowA(kWindowClass, "Keldrun", WS_OVERLAPPEDWINDOW, 40, 30, 640, 480, nullptr, CreateMainMenu(),
                       instance, nullptr);
}

// ZAVAbout.dll by its full path, with what it imports taken from the system directory only (after
// the side-by-side choices of this process), never from this program's folder. A loader that
// predates LOAD_LIBRARY_SEARCH_SYSTEM32 rejects it with ERROR_INVALID_PARAMETER: there the
// standard search order applies.
HMODULE LoadProductLibrary(const char* dllPath) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(dllPath, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) {
    SetLastError(length ? ERROR_FILENAME_EXCED_RANGE : GetLastError());
    return nullptr;
  }
  HMODULE library = LoadLibraryExA(full, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library || GetLastError() != ERROR_INVALID_PARAMETER) return library;
  return LoadLibraryA(full);
}

// The DLL beside this program, the one a program of the product uses.
std::string DefaultLibraryPath() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string own(path, length < MAX_PATH ? length : 0);
  return own.substr(0, own.find_last_of('\\') + 1) + "ZAVAbout.dll";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string defaultPath = DefaultLibraryPath();
  const char* dllPath = defaultPath.c_str();
  for (int i = 1; i < argc; ++i) {
    if (lstrcmpiA(argv[i], "/about") == 0 || lstrcmpiA(argv[i], "-about") == 0) {
      host.aboutAtStart = true;
    } else {
      dllPath = argv[i];
    }
  }
  LibraryModule library(LoadProductLibrary(dllPath));
  if (!library) {
    std::fprintf(stderr, "KeldrunHost: cannot load %s (error %lu)\n", dllPath, GetLastError());
    return 2;
  }
  host.display = reinterpret_cast<DisplayAboutBoxFunction>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), "DisplayAboutBox")));
  if (!host.display) {
    std::fprintf(stderr, "KeldrunHost: %s has no export DisplayAboutBox\n", dllPath);
    return 2;
  }
  HWND window = CreateMainWindow(GetModuleHandleA(nullptr));
  if (!window) {
    std::fprintf(stderr, "KeldrunHost: cannot create the main window (error %lu)\n", GetLastError());
    return 3;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  // The box opens from the message loop, as the menu item opens it, once the window is up.
  if (host.aboutAtStart) PostMessageA(window, WM_COMMAND, kCommandAbout, 0);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return host.failed ? 1 : 0;
}
