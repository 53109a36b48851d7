// Dialogs of the native layer: a dialog window and its controls made from a classic DLGTEMPLATE,
// sized in the dialog units of 8-point "MS Sans Serif", its procedure told of WM_INITDIALOG.
#include <memory>
#include <string>

#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../loader/loader.h"
#include "../include/user.h"
#include "window.h"

using native::HandleOf;
using native::IsClass;
using native::ListView;
using native::Live;
using native::NewWindow;
using native::Window;

namespace {

// Any HICON of the layer: icons are never drawn, only found.
BYTE g_iconMarker;

struct TemplateReader {
  const BYTE* at;

  WORD Word() {
    WORD value = static_cast<WORD>(at[0] | (at[1] << 8));
    at += 2;
    return value;
  }
  DWORD Dword() {
    DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  std::string String() {
    std::u16string wide;
    while (WORD c = Word()) wide.push_back(static_cast<char16_t>(c));
    if (wide.empty()) return std::string();
    // Plain ASCII is copied as it is, so that reading a template is no fault opportunity of its own.
    bool ascii = true;
    for (char16_t c : wide) ascii = ascii && c < 0x80;
    if (ascii) return std::string(wide.begin(), wide.end());
    int bytes = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()), &text[0],
                        bytes, nullptr, nullptr);
    return text;
  }
  // A name or ordinal field: 0 (none), 0xFFFF and a number, or a string.
  void NameOrOrdinal(std::string& text, int& ordinal) {
    ordinal = -1;
    WORD first = static_cast<WORD>(at[0] | (at[1] << 8));
    if (first == 0xFFFF) {
      at += 2;
      ordinal = Word();
      text.clear();
    } else {
      text = String();
    }
  }
  void AlignDword(const BYTE* base) {
    std::size_t offset = static_cast<std::size_t>(at - base);
    at += (4 - offset % 4) % 4;
  }
};

// The registered spelling of a class that a template names in any case.
std::string RegisteredClassName(const std::string& name) {
  static const char* const kClasses[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox", WC_LISTVIEWA};
  for (const char* known : kClasses) {
    if (native::CompareNoCase(name.c_str(), known) == 0) return known;
  }
  return name;
}

const char* PredefinedClass(int ordinal) {
  switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "";
  }
}

// Dialog units to pixels for 8-point "MS Sans Serif" at 96 dpi (base units 6 and 13), rounded
// as MulDiv rounds.
LONG PixelsX(int units) { return static_cast<LONG>((units * 6 * 2 + (units >= 0 ? 4 : -4)) / 8); }
LONG PixelsY(int units) { return static_cast<LONG>((units * 13 * 2 + (units >= 0 ? 8 : -8)) / 16); }

HICON FindIcon(HINSTANCE instance, const std::string& name, int ordinal) {
  LPCSTR resource = ordinal >= 0 ? MAKEINTRESOURCEA(ordinal) : name.c_str();
  DWORD size = 0;
  return native::ResourceData(reinterpret_cast<HMODULE>(instance), resource, RT_GROUP_ICON, &size)
             ? reinterpret_cast<HICON>(&g_iconMarker)
             : nullptr;
}

}  // namespace

extern "C" {

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                       DLGPROC dialogProc, LPARAM initParam) {
  if (!dialogTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE* base = reinterpret_cast<const BYTE*>(dialogTemplate);
  TemplateReader reader{base};
  DWORD style = reader.Dword();
  if ((style & 0xFFFF0000) == 0xFFFF0000 && (style & 0xFFFF) == 1) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the extended template is not read by this layer
    return nullptr;
  }
  DWORD exStyle = reader.Dword();
  WORD count = reader.Word();
  short x = static_cast<short>(reader.Word());
  short y = static_cast<short>(reader.Word());
  short cx = static_cast<short>(reader.Word());
  short cy = static_cast<short>(reader.Word());
  std::string menu, className, caption, face;
  int menuOrdinal, classOrdinal;
  reader.NameOrOrdinal(menu, menuOrdinal);
  reader.NameOrOrdinal(className, classOrdinal);
  caption = reader.String();
  if (style & DS_SETFONT) {
    reader.Word();  // point size: the layer's base units are fixed
    face = reader.String();
  }
  Window* parentWindow = Live(parent);
  if ((style & WS_CHILD) && !parentWindow) {
    SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD: a child window needs a parent
    return nullptr;
  }
  Window* dialog = NewWindow(className.empty() ? "#32770" : className, caption, style, parentWindow);
  dialog->exStyle = exStyle;
  dialog->instance = instance;
  dialog->dialogProc = dialogProc;
  dialog->rect = {PixelsX(x), PixelsY(y), PixelsX(x) + PixelsX(cx), PixelsY(y) + PixelsY(cy)};
  for (WORD i = 0; i < count; ++i) {
    reader.AlignDword(base);
    DWORD itemStyle = reader.Dword();
    DWORD itemExStyle = reader.Dword();
    short ix = static_cast<short>(reader.Word());
    short iy = static_cast<short>(reader.Word());
    short icx = static_cast<short>(reader.Word());
    short icy = static_cast<short>(reader.Word());
    WORD id = reader.Word();
    std::string itemClass, itemText;
    int itemClassOrdinal, textOrdinal;
    reader.NameOrOrdinal(itemClass, itemClassOrdinal);
    reader.NameOrOrdinal(itemText, textOrdinal);
    WORD extra = reader.Word();
    reader.at += extra;
    itemClass = itemClassOrdinal >= 0 ? PredefinedClass(itemClassOrdinal) : RegisteredClassName(itemClass);
    if (itemStyle & WS_BORDER) {
      itemStyle &= ~static_cast<DWORD>(WS_BORDER);
      itemExStyle |= WS_EX_CLIENTEDGE;
    }
    Window* control = NewWindow(itemClass, itemText, itemStyle, dialog);
    control->exStyle = itemExStyle | WS_EX_NOPARENTNOTIFY;
    control->id = static_cast<short>(id);
    control->instance = instance;
    control->rect = {PixelsX(ix), PixelsY(iy), PixelsX(ix) + PixelsX(icx), PixelsY(iy) + PixelsY(icy)};
    if (IsClass(control, WC_LISTVIEWA)) control->list = std::make_unique<ListView>();
    if (IsClass(control, "Static") && (itemStyle & 0x1F) == SS_ICON) {
      control->icon = FindIcon(instance, itemText, textOrdinal);
      control->text.clear();
    }
  }
  HWND handle = HandleOf(dialog);
  if (style & DS_SETFONT) {
    // The dialog manager makes the template's font and gives it to the dialog and its controls;
    // one mark stands for it here, as the layer's text has one size.
    static int dialogFont;
    for (Window* child : dialog->children) child->font = reinterpret_cast<HFONT>(&dialogFont);
    dialog->font = reinterpret_cast<HFONT>(&dialogFont);
  }
  // The first tab stop gets the focus that WM_INITDIALOG is told of.
  HWND focus = nullptr;
  for (Window* child : dialog->children) {
    if (child->style & WS_TABSTOP) {
      focus = HandleOf(child);
      break;
    }
  }
  if (dialogProc) dialogProc(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam);
  return Live(handle) ? handle : nullptr;
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                               LPARAM initParam) {
  HRSRC resource = FindResourceA(reinterpret_cast<HMODULE>(instance), templateName, RT_DIALOG);
  if (!resource) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HGLOBAL data = LoadResource(reinterpret_cast<HMODULE>(instance), resource);
  if (!data) return nullptr;
  return CreateDialogIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(LockResource(data)), parent, dialogProc,
                                    initParam);
}

}  // extern "C"
