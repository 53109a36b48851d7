// The product's launcher for the About box: opens a main window of its own, loads ZAVAbout.dll
// and calls DisplayAboutBox over that window, as the product's programs do.
//   ZAVLaunch.exe [path of ZAVAbout.dll]
// Exit code 0 when DisplayAboutBox returned 1; 1 when it returned 0; 2 when the DLL or its export
// could not be found.
#include <windows.h>

#include <cstdio>

namespace {

typedef int(WINAPI* DisplayAboutBoxFunction)(HWND);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    DrawTextA(dc, "Keldrun", -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateMainWindow(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "ZAVLaunchMain";
  if (!RegisterClassA(&windowClass)) return nullptr;
  HWND window = CreateWindowA("ZAVLaunchMain", "Keldrun", WS_OVERLAPPEDWINDOW, 20, 20, 560, 420, nullptr, nullptr,
                              instance, nullptr);
  if (window) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
  }
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dllPath = argc > 1 ? argv[1] : "ZAVAbout.dll";
  HMODULE library = LoadLibraryA(dllPath);
  if (!library) {
    std::fprintf(stderr, "ZAVLaunch: cannot load %s (error %lu)\n", dllPath, GetLastError());
    return 2;
  }
  auto display = reinterpret_cast<DisplayAboutBoxFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DisplayAboutBox")));
  if (!display) {
    std::fprintf(stderr, "ZAVLaunch: %s has no export DisplayAboutBox\n", dllPath);
    FreeLibrary(library);
    return 2;
  }
  HWND window = CreateMainWindow(GetModuleHandleA(nullptr));
  int result = display(window);
  std::printf("DisplayAboutBox returned %d\n", result);
  std::fflush(stdout);
  if (window) DestroyWindow(window);
  FreeLibrary(library);
  return result == 1 ? 0 : 1;
}
