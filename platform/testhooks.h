// Hooks into the native platform layer, for tests only: library code never includes this file.
// A Windows build declares them but defines none: a test calls them only where kPlatformHooks
// discards the call there (`if constexpr`, or tests/support/LayerHooks.h), so that its body is
// compiled on both platforms and no Windows program links the layer.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

namespace testhooks {

#ifdef _WIN32
constexpr bool kPlatformHooks = false;
#else
constexpr bool kPlatformHooks = true;
#endif

// Puts the whole layer back to its starting state: an empty registry with its predefined roots,
// used as an administrator, no armed faults, counters at zero, code page 1252, NT platform,
// default metrics. Modules that were registered with RegisterNativeModule stay registered but
// are unloaded.
void ResetPlatform();

// Fault injection. Counting starts when a fault is armed; n = 1 is the very next one.
// An "allocation" is a nothrow operator new, a task-memory allocation or reallocation, or a BSTR.
void FailAllocation(int n);
// The nth call, from now, of the platform function with this name (for example "RegOpenKeyExA");
// a function that fails only for want of memory (GetTypeAttr) fails with E_OUTOFMEMORY.
void FailCall(const char* function, int n);
// The nth fault opportunity from now, allocation or platform call, whichever it is.
void FailOpportunity(int n);
// Disarms every fault; returns how many opportunities were seen since the last arming.
int ClearFaults();
// The name of the opportunity that the last armed fault hit, or "" when none was hit.
const char* LastFailedOpportunity();

struct Counters {
  long heapBlocks;   // nothrow operator new blocks not yet deleted
  long taskBlocks;   // task-memory blocks not yet freed
  long bstrs;        // BSTRs not yet freed
  long openKeys;     // registry handles not yet closed (predefined roots excluded)
  long openHandles;  // file and other kernel handles not yet closed
  long loadedModules;  // module handles not yet freed (LoadLibrary and data-file loads)
  long criticalSections;  // critical sections initialised and not yet deleted
};
Counters ReadCounters();

// In-process modules. A module is found by the base name of the file name that LoadLibrary is
// given (compared without case); it keeps the full name it was first loaded under, which is
// what GetModuleFileNameA reports, and while it is loaded a path with a directory finds it there
// only.
typedef BOOL(WINAPI* DllMainFunction)(HINSTANCE, DWORD, LPVOID);
struct ModuleExport {
  const char* name;
  FARPROC function;
};
// Registers a module: `exports` ends with a row whose name is null; `resourceFile` is the path of
// a compiled .res file, or null for a module without resources.
void RegisterNativeModule(const char* fileName, DllMainFunction dllMain, const ModuleExport* exports,
                          const char* resourceFile);
void UnregisterNativeModule(const char* fileName);
// What LoadLibraryA and LoadLibraryExA were asked for since ResetPlatform, in call order.
struct LibraryLoadRequest {
  std::string fileName;  // as given
  DWORD flags;           // LoadLibraryA: 0
};
std::vector<LibraryLoadRequest> LibraryLoadRequests();

// Windows paths of the layer: drive Z: is the root of the native file system, as under Wine.
std::string NativePathFromWindows(const char* windowsPath);
std::string WindowsPathFromNative(const char* nativePath);

// Settings that the real platform takes from the machine.
// The ANSI code page: 1252, 932 or 65001 (UTF-8); the OEM code page follows it as on Windows:
// 437 beside 1252, and the same page beside 932 and 65001.
void SetCodePage(UINT codePage);
void SetPlatformId(DWORD platformId);  // VER_PLATFORM_WIN32_NT (2) or _WINDOWS (1)
// The user the registry is used as: an administrator, or a standard user, who reads every key
// but may change none of HKEY_LOCAL_MACHINE (HKEY_CLASSES_ROOT among them). For a standard user,
// opening or creating such a key with a right that changes it (KEY_SET_VALUE, KEY_CREATE_SUB_KEY,
// DELETE, ...), creating a key there and deleting one fail with ERROR_ACCESS_DENIED, and the
// predefined HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT hold read access only. Handles opened
// before the change keep their rights. Files: a standard user holds the rights that a file's
// permissions give others (as an administrator's installed files give users), and creates files
// only in a directory that others may write; else CreateFileA fails with ERROR_ACCESS_DENIED.
// ResetPlatform makes the user an administrator again.
void SetStandardUser(bool standardUser);
// False: LoadLibraryExA rejects the LOAD_LIBRARY_SEARCH_* flags with ERROR_INVALID_PARAMETER, as
// the loader of Vista and 7 without their loader update does. True (the default): they are known.
void SetLoaderKnowsSearchFlags(bool known);
// The directory that GetSystemDirectoryA answers (default C:\windows\system32).
void SetSystemDirectory(const char* windowsPath);

// Threads. The next thread to enter `section` stays inside, once it holds it, until another
// thread has arrived to enter it too: two threads that reach a lock at once, in a known order.
void HoldCriticalSectionUntilAnotherThreadWaits(LPCRITICAL_SECTION section);
// Whether the last such hold saw the other thread arrive (false: it gave up after a minute).
bool HeldCriticalSectionWasContended();

// Windows and controls.
// The value GetSystemMetrics(index) answers from now on (SM_CXHTHUMB, SM_CXVSCROLL, ...).
void SetSystemMetric(int index, int value);
// The client width that every list view reports to GetClientRect; negative: its own width.
void SetListViewClientWidth(int width);
// The page's copy of the PROPSHEETPAGEA that CreatePropertySheetPageA was given.
const PROPSHEETPAGEA* PageDescription(HPROPSHEETPAGE page);

// Menus: the command that the next TrackPopupMenu chooses (0: none, the menu is dismissed), and
// what the latest TrackPopupMenu showed since ResetPlatform.
void ChooseFromNextMenu(UINT command);
struct PopupMenuShown {
  std::vector<std::string> items;  // the items' texts, top to bottom; empty before the first menu
  POINT at;                        // where it was asked for, in screen coordinates
  HWND owner;
  UINT flags;                      // the TPM_ flags it was given
};
PopupMenuShown LastPopupMenu();
// Menus from CreatePopupMenu that DestroyMenu has not yet destroyed.
long OpenMenus();
// Text: what DrawTextA drew (not measured with DT_CALCRECT) since ResetPlatform, in call order.
std::vector<std::string> TextsDrawn();
// The same drawings with where and how: the rectangle given, the format, and the device context's
// text colour and background mode at the time.
struct TextDrawing {
  std::string text;
  RECT box;
  UINT format;
  DWORD textColor;
  int bkMode;
};
std::vector<TextDrawing> TextDrawings();
// What FillRect filled since ResetPlatform, in call order.
struct RectFill {
  RECT box;
  HBRUSH brush;
};
std::vector<RectFill> RectFills();
// Device contexts from GetDC and CreateCompatibleDC not yet released or deleted.
long OpenDeviceContexts();
// Device contexts released or deleted while an object other than their own first font was
// selected into them, since ResetPlatform.
long DeviceContextsReleasedWithObjectSelected();
// Global memory blocks not yet freed, those that the clipboard holds among them.
long GlobalBlocks();
// Global memory blocks locked more often than unlocked.
long LockedGlobalBlocks();

// COM: the class context of the latest CoCreateInstance call (0 before the first).
DWORD LastCreationContext();

// Automation: the locale and flags of the latest VarUI4FromStr call ({0xFFFFFFFF, 0xFFFFFFFF}
// before the first, and after ResetPlatform).
struct NumberConversion {
  LCID locale;
  ULONG flags;
};
NumberConversion LastNumberConversion();

// GDI: bitmaps from LoadBitmapA that DeleteObject has not yet deleted.
long OpenGdiObjects();

// --- Registry call recording (benchmarks replay what the interpreter asked of the registry) ---
// One ANSI registry call of the layer as it was made: enough to make the same call again.
struct RegistryCallRecord {
  const char* function;  // "RegOpenKeyExA", "RegCreateKeyExA", "RegCloseKey", ...
  HKEY key;
  LPCSTR name;   // the subkey or value name passed; may be null
  DWORD number;  // the access asked for, the enumeration index, or the value type
  const BYTE* data;  // RegSetValueExA's data
  DWORD size;    // RegSetValueExA's data size; the name buffer size passed to an enumeration
  DWORD outputs;  // bit i set: the i-th pointer parameter after the key (and index) was not null
  HKEY result;   // the handle that an open or create returned, else null
};
// Called after every registry call while set; pointers in the record live only for the call.
// Null ends the recording.
typedef void (*RegistryCallObserver)(const RegistryCallRecord& call, void* context);
void SetRegistryCallObserver(RegistryCallObserver observer, void* context);

// --- Task memory reallocations ---
// CoTaskMemRealloc calls on an existing block with a new size, counted since the process began.
long TaskMemReallocations();

}  // namespace testhooks
