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
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_KEYDOWN 0x0100
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define STM_GETICON 0x0171

// GetWindowLongA indices and GetWindow relations; DWLP_MSGRESULT is a dialog's answer to a
// message whose procedure returned TRUE, which SendMessageA then returns (but for WM_INITDIALOG).
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
#define DWLP_MSGRESULT 0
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
#define SM_CXEDGE 45
#define SM_CXSMICON 49
#define SM_CYSMICON 50
extern "C" int WINAPI GetSystemMetrics(int index);

extern "C" HWND WINAPI GetDlgItem(HWND dialog, int id);
// A dialog's client area is its template size in pixels; a control's is its size less its edge.
extern "C" BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" LONG WINAPI GetWindowLongA(HWND window, int index);
// GWL_STYLE takes effect at once: a list view follows its new style from its next message on.
extern "C" LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
extern "C" LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
extern "C" LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
extern "C" int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount);
extern "C" int WINAPI GetClassNameA(HWND window, LPSTR name, int maxCount);
extern "C" HWND WINAPI GetWindow(HWND window, UINT relation);
// The default answer to WM_CONTEXTMENU, as DefWindowProc gives it, hands the message on to the
// parent of a child window.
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
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_NOSORTHEADER 0x8000

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVS_EX_INFOTIP 0x00000400

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVIF_TEXT 0x0001
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVIR_BOUNDS 0
#define LVIR_LABEL 2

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

// The layer's list view draws nothing; it measures as its text model does (gdi.h: every character
// 6 pixels wide). Its rows are 16 pixels high from the top of its client area, and a row's label
// (LVIR_LABEL) is the first column. It selects as Windows does: LVM_SETITEMSTATE on item -1 sets
// the state of every item, and selecting every item of an LVS_SINGLESEL list fails; selecting one
// item of such a list clears the others. On WM_KEYDOWN it sends LVN_KEYDOWN to its parent.

// Notifications (WM_NOTIFY) and custom draw.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
#define NM_FIRST 0U
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define LVN_FIRST (0U - 100U)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_GETINFOTIPA (LVN_FIRST - 57)

typedef DWORD COLORREF;
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
  DWORD dwItemType;
  COLORREF clrFace;
  int iIconEffect;
  int iIconPhase;
  int iPartId;
  int iStateId;
  RECT rcText;
  UINT uAlign;
};
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_SUBITEM 0x00020000
#define CDRF_DODEFAULT 0x00000000
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020

struct NMLVGETINFOTIPA {
  NMHDR hdr;
  DWORD dwFlags;
  LPSTR pszText;
  int cchTextMax;
  int iItem;
  int iSubItem;
  LPARAM lParam;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// The keyboard: a key state table of the process (the platform keeps one per thread), which
// SetKeyboardState sets and GetKeyState reads; the high bit of a key's byte means it is down.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_APPS 0x5D
#define VK_F10 0x79
extern "C" SHORT WINAPI GetKeyState(int virtualKey);
extern "C" BOOL WINAPI GetKeyboardState(LPBYTE keyState);
extern "C" BOOL WINAPI SetKeyboardState(LPBYTE keyState);
// The focus: a window that SetFocus gave it, until it is destroyed.
extern "C" HWND WINAPI GetFocus();
extern "C" HWND WINAPI SetFocus(HWND window);

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;
// Adds the origins of the window and of its parents.
extern "C" BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);

// Pop-up menus. TrackPopupMenu has no user to ask: it answers as testhooks::ChooseFromNextMenu
// said (0 when nothing was chosen, the menu dismissed), and with TPM_RETURNCMD returns the chosen
// item's command instead of sending WM_COMMAND to the owner.
#define MF_STRING 0x00000000L
#define TPM_LEFTALIGN 0x0000L
#define TPM_TOPALIGN 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_RETURNCMD 0x0100L
extern "C" HMENU WINAPI CreatePopupMenu();
extern "C" BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
extern "C" BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
extern "C" BOOL WINAPI DestroyMenu(HMENU menu);

// The clipboard of the process: OpenClipboard fails while it is open (ERROR_ACCESS_DENIED);
// EmptyClipboard, SetClipboardData, GetClipboardData and CloseClipboard need it open
// (ERROR_CLIPBOARD_NOT_OPEN). SetClipboardData takes the memory block over; EmptyClipboard and a
// second block of the same format free what it held. Unlike the platform, the layer makes no
// format from another (no CF_UNICODETEXT from CF_TEXT): a format is there only as it was set.
#define CF_TEXT 1
#define CF_UNICODETEXT 13
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
extern "C" BOOL WINAPI OpenClipboard(HWND owner);
extern "C" BOOL WINAPI CloseClipboard();
extern "C" BOOL WINAPI EmptyClipboard();
extern "C" HANDLE WINAPI SetClipboardData(UINT format, HANDLE memory);
extern "C" HANDLE WINAPI GetClipboardData(UINT format);
extern "C" BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// Drawing (USER32's part): system colours, device contexts of windows, rectangles and text.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
extern "C" DWORD WINAPI GetSysColor(int index);
extern "C" HBRUSH WINAPI GetSysColorBrush(int index);
extern "C" HDC WINAPI GetDC(HWND window);
extern "C" int WINAPI ReleaseDC(HWND window, HDC dc);
extern "C" int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
#define DT_LEFT 0x00000000
#define DT_VCENTER 0x00000004
#define DT_SINGLELINE 0x00000020
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
// One line of text in the text model of gdi.h. A text wider than the rectangle: DT_PATH_ELLIPSIS
// keeps what follows the last backslash and as much of the front as fits before "..." (where even
// "..." and the end do not fit, the front goes whole and the rest is cut); DT_END_ELLIPSIS keeps as
// much of the front as fits before "...". DT_MODIFYSTRING writes the text as drawn into `text`.
// DT_CALCRECT sets the rectangle's right and bottom to the text's and draws nothing. Returns the
// line's height.
extern "C" int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
