// USER32 windows and dialogs, and COMCTL32 list views, for the native build. Windows exist only
// as objects of the layer: nothing is drawn. A dialog is made from its classic DLGTEMPLATE in the
// module's resources; its controls keep class, id, text, style and rectangle, and a list view
// stores columns and items and answers the LVM_* messages below.
#pragma once

#include "base.h"

// Window styles.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define SS_LEFT 0x00000000L
#define SS_ICON 0x00000003L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_CLIENTEDGE 0x00000200L

// Window messages.
#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_SETFONT 0x0030
#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define STM_GETICON 0x0171

// GetWindowLongA indices and GetWindow relations.
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
#define GW_HWNDNEXT 2
#define GW_CHILD 5

// System metrics (the layer's defaults are those of a 96-dpi Windows 7 desktop).
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50
extern "C" int WINAPI GetSystemMetrics(int index);

extern "C" HWND WINAPI GetDlgItem(HWND dialog, int id);
// A dialog's client area is its template size in pixels; a control's is its size less its edge.
extern "C" BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" LONG WINAPI GetWindowLongA(HWND window, int index);
extern "C" int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount);
extern "C" int WINAPI GetClassNameA(HWND window, LPSTR name, int maxCount);
extern "C" HWND WINAPI GetWindow(HWND window, UINT relation);
// Sends WM_DESTROY to the window's children, then to the window, and frees them.
extern "C" BOOL WINAPI DestroyWindow(HWND window);

// Modeless dialogs from a classic (not extended) template; the procedure gets WM_INITDIALOG with
// `initParam`. Dialog base units are those of 8-point "MS Sans Serif": 6 by 13 pixels. As in the
// platform's dialog manager, a control's WS_BORDER becomes WS_EX_CLIENTEDGE (two pixels a side)
// and every control gets WS_EX_NOPARENTNOTIFY.
typedef struct DLGTEMPLATE DLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
extern "C" HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                                          LPARAM initParam);
extern "C" HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                                  DLGPROC dialogProc, LPARAM initParam);

// List views.
#define WC_LISTVIEWA "SysListView32"
#define LVS_REPORT 0x0001
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_NOSORTHEADER 0x8000

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVIF_TEXT 0x0001

struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
};

struct LVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
