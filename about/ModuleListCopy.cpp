#include "ModuleListCopy.h"

#include <new>

#include "../module/Holders.h"
#include "../module/ModuleState.h"
#include "../resources/resource.h"
#include "ModuleInventory.h"
#include "ModulePage.h"

namespace {

// Text appended at `length` where it fits into the buffer; the length grows all the same, so that
// a pass without a buffer measures the text.
class TextSink {
 public:
  TextSink(LPSTR text, int size) : text_(text), size_(text && size > 0 ? size : 0) {}
  void Append(LPCSTR part) {
    for (; *part; ++part, ++length_) {
      if (length_ < size_) text_[length_] = *part;
    }
  }
  // Terminates the text where all of it fitted with its terminator, and leaves an empty text
  // where it did not, so that no part stands in the buffer to be taken for the whole; the text's
  // length either way.
  int Finish() {
    if (size_ > 0) text_[length_ < size_ ? length_ : 0] = '\0';
    return length_;
  }

 private:
  LPSTR text_;
  int size_;
  int length_ = 0;
};

void AppendRow(HWND list, int item, TextSink& sink) {
  for (int c = 0; c < kModulePageColumnCount; ++c) {
    char cell[kTextChars] = {};
    LVITEMA text = {};
    text.iSubItem = c;
    text.pszText = cell;
    text.cchTextMax = kTextChars;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&text));
    if (c) sink.Append("\t");
    sink.Append(cell);
  }
  sink.Append("\r\n");
}

// Hands `text` (with its terminator) in a new movable memory block to the open clipboard.
bool SetClipboardBytes(UINT format, const void* text, SIZE_T bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return false;
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    return false;
  }
  CopyMemory(at, text, bytes);
  GlobalUnlock(block);
  // The clipboard owns the block once SetClipboardData took it, and only then.
  if (SetClipboardData(format, block)) return true;
  GlobalFree(block);
  return false;
}

// The clipboard, open for this window while the holder lives.
struct OpenClipboardPolicy {
  typedef bool Handle;
  static Handle Invalid() { return false; }
  static void Close(Handle) { CloseClipboard(); }
};
typedef UniqueHandle<OpenClipboardPolicy> ClipboardOpen;

void WriteModuleListText(HWND list, TextSink& sink) {
  char title[kTextChars];
  for (int c = 0; c < kModulePageColumnCount; ++c) {
    title[0] = '\0';
    LoadStringA(activeModule->instance, kModulePageColumns[c].titleId, title, kTextChars);
    if (c) sink.Append("\t");
    sink.Append(title);
  }
  sink.Append("\r\n");

  const bool anySelected = SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int item = 0; item < count; ++item) {
    if (anySelected && !(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED) & LVIS_SELECTED))
      continue;
    AppendRow(list, item, sink);
  }
}

}  // namespace

int ModuleListText(HWND list, LPSTR text, int size) {
  TextSink sink(text, size);
  WriteModuleListText(list, sink);
  return sink.Finish();
}

bool CopyModuleList(HWND list, HWND owner) {
  const int length = ModuleListText(list, nullptr, 0);
  HeapArray<char> text(new (std::nothrow) char[length + 1]);
  if (!text) return false;
  // The list may read differently the second time (a title that no longer loads): only the text
  // measured is copied.
  if (ModuleListText(list, text.get(), length + 1) != length) return false;
  const int units = MultiByteToWideChar(CP_ACP, 0, text.get(), length + 1, nullptr, 0);
  HeapArray<WCHAR> wide(units > 0 ? new (std::nothrow) WCHAR[units] : nullptr);
  if (!wide || MultiByteToWideChar(CP_ACP, 0, text.get(), length + 1, wide.get(), units) != units) return false;

  ClipboardOpen clipboard(OpenClipboard(owner) != FALSE);
  if (!clipboard || !EmptyClipboard()) return false;
  const bool ansi = SetClipboardBytes(CF_TEXT, text.get(), static_cast<SIZE_T>(length) + 1);
  const bool unicode = SetClipboardBytes(CF_UNICODETEXT, wide.get(), static_cast<SIZE_T>(units) * sizeof(WCHAR));
  return ansi && unicode;
}

void SelectAllModules(HWND list) {
  LVITEMA state = {};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  // Item -1: every item of the list.
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

void ShowModuleListMenu(HWND list, HWND owner, POINT screen) {
  if (screen.x == -1 && screen.y == -1) {
    // From the keyboard: below the focused row's label, or at the list's corner.
    RECT label = {};
    label.left = LVIR_LABEL;
    const int focused = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    screen = {0, 0};
    if (focused >= 0 &&
        SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&label))) {
      screen = {label.left, label.bottom};
    }
    ClientToScreen(list, &screen);
  }
  char copy[kTextChars] = {};
  LoadStringA(activeModule->instance, IDS_MENU_COPY, copy, kTextChars);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuA(menu, MF_STRING, IDM_COPY_MODULES, copy);
  // TPM_RETURNCMD: the chosen command comes back here instead of as a WM_COMMAND to the owner.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, owner,
                     nullptr));
  DestroyMenu(menu);
  if (chosen == IDM_COPY_MODULES) CopyModuleList(list, owner);
}
