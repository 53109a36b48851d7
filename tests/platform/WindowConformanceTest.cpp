// The dialog, list-view and property-sheet behaviours that the module page relies on, pinned on
// Wine's comctl32 and on the native layer alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "platform/win32.h"
#include "support/LayerHooks.h"
#include "support/ListViewText.h"
#include "support/Platform.h"
#include "support/ModelessSheet.h"

namespace {

// A classic dialog template with one report list view (id 201), built in memory.
class ListDialogTemplate {
 public:
  // Writes the template in the fixed order of the classic dialog format: styles, item count,
  // rectangle, menu, class, title, font, then the one control. The reader finds each field by its
  // position, so a word added, dropped or moved here shifts the meaning of what follows it.
  ListDialogTemplate(DWORD dialogStyle, DWORD listStyle) {
    Dword(dialogStyle | WS_CAPTION | DS_SETFONT);
    Dword(0);
    // The number of controls in the template; it has to match the control blocks appended below.
    Word(1);
    Word(0), Word(0), Word(200), Word(150);
    Word(0);  // no menu
    Word(0);  // default class
    Text("Page");
    // The point size and the typeface are expected here because DS_SETFONT is set above. Without
    // that flag these words would be read as the start of the control.
    Word(8);
    Text("MS Sans Serif");
    while (bytes_.size() % 4) bytes_.push_back(0);
    // A control block must start on a DWORD boundary. The header, "Page" and the font come to 62
    // bytes, so the loop above adds two zeros and this block starts at offset 64.
    Dword(WS_CHILD | WS_VISIBLE | WS_BORDER | listStyle);
    Dword(0);
    // Position and size are in dialog units, so the pixel size of the list depends on the dialog's
    // font.
    Word(5), Word(5), Word(190), Word(140);
    Word(201);
    Text("SysListView32");
    Text("List1");
    // No creation data follows the control.
    Word(0);
  }
  // The pointer leads into bytes_, so it is good for as long as this object lives. Nothing is
  // appended after the constructor, so the block does not move.
  LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(bytes_.data()); }

 private:
  // Low byte first, as the template is read in memory: 0x1234 becomes 0x34, 0x12.
  void Word(WORD value) {
    bytes_.push_back(static_cast<BYTE>(value));
    bytes_.push_back(static_cast<BYTE>(value >> 8));
  }
  // Low word first, which together with Word gives little-endian order: 0x00010002 becomes 02 00
  // 01 00.
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value));
    Word(static_cast<WORD>(value >> 16));
  }
  // Template strings are UTF-16. Each char is widened to one word, which is right for the ASCII
  // texts used here; the cast to BYTE keeps a negative char from being sign-extended. The
  // terminator is written too, so "Page" takes ten bytes.
  void Text(const char* text) {
    for (; *text; ++text) Word(static_cast<BYTE>(*text));
    Word(0);
  }
  std::vector<BYTE> bytes_;  // the heap block is aligned for DWORD reads
};

// Filled by LoggingPageProc, which finds it through the page's lParam. The test that owns it must
// keep it alive until the sheet is destroyed.
struct PageLog {
  int initDialogs = 0;
  LPARAM pageParam = 0;
};

// For a property page, WM_INITDIALOG's lParam points to the page's description and not to the
// caller's value. The caller's value is one step further, in the description's own lParam.
INT_PTR CALLBACK LoggingPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  const PROPSHEETPAGEA* described = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
  PageLog* log = reinterpret_cast<PageLog*>(described->lParam);
  ++log->initDialogs;
  log->pageParam = described->lParam;
  return TRUE;
}

// The least a dialog needs: TRUE for WM_INITDIALOG lets the system set the focus, and FALSE leaves
// the other messages to the default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Returns the index the column really got, or -1 when it was refused; the index asked for and the
// one given can differ.
LRESULT InsertColumn(HWND list, int index, const char* text, int width) {
  LVCOLUMNA column = {};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = width;
  column.pszText = const_cast<LPSTR>(text);
  return SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

// Returns the item's real index or -1. The position travels in the structure, which leaves wParam
// free for the test that passes a forbidden value.
LRESULT InsertItem(HWND list, int index, const char* text, WPARAM wParam = 0) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<LPSTR>(text);
  return SendMessageA(list, LVM_INSERTITEMA, wParam, reinterpret_cast<LPARAM>(&item));
}

TEST(PropertySheet, PageWindowGetsItsDescriptionInInitDialog) {
  ListDialogTemplate dialog(WS_CHILD, LVS_REPORT);
  PageLog log;
  UINT refParent = 0;
  PROPSHEETPAGEA page = {};
  page.dwSize = PROPSHEETPAGEA_V2_SIZE;
  // PSP_DLGINDIRECT makes pResource a template in memory, so the dialog object has to stay alive
  // until the page window has been created. PSP_USEREFPARENT makes pcRefParent count.
  page.dwFlags = PSP_DLGINDIRECT | PSP_USEREFPARENT;
  page.pResource = dialog.get();
  page.pfnDlgProc = LoggingPageProc;
  page.lParam = reinterpret_cast<LPARAM>(&log);
  page.pcRefParent = &refParent;
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page);
  ASSERT_NE(handle, nullptr);
  // Wine's comctl32 ignores PSP_USEREFPARENT; Windows raises the counter here and lowers it in
  // DestroyPropertySheetPage.
  if (!RunningUnderWine()) EXPECT_EQ(refParent, 1u);

  // The sheet takes the page over. There is no DestroyPropertySheetPage in this test: destroying
  // the sheet is what brings the counter from 1 back to 0.
  HWND sheet = CreateModelessSheet(&handle, "Sheet");
  ASSERT_NE(sheet, nullptr);
  HWND pageWindow = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(pageWindow, nullptr);
  // Exactly one initialisation, counted in this test's own log, shows that the description's
  // lParam arrived unchanged.
  EXPECT_EQ(log.initDialogs, 1);
  EXPECT_EQ(log.pageParam, reinterpret_cast<LPARAM>(&log));
  HWND list = GetDlgItem(pageWindow, 201);
  ASSERT_NE(list, nullptr);
  char className[64] = {};
  GetClassNameA(list, className, sizeof(className));
  EXPECT_STREQ(className, "SysListView32");
  DestroyWindow(sheet);
  if (!RunningUnderWine()) EXPECT_EQ(refParent, 0u);
}

TEST(Dialog, ChildDialogNeedsAParent) {
  ListDialogTemplate dialog(WS_CHILD, LVS_REPORT);
  // Cleared first, so that the code read below can only come from the creation call.
  SetLastError(0);
  // WS_CHILD without a parent window is what is refused here; the ListView fixture passes no
  // parent either, but asks for WS_POPUP.
  EXPECT_EQ(CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog.get(), nullptr, PlainDialogProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), 1406u);  // ERROR_TLW_WITH_WSCHILD
}

TEST(PropertySheet, PageTooSmallIsRefused) {
  PROPSHEETPAGEA page = {};
  // Eight bytes are less than the smallest version of the structure, so the size alone is ground
  // for refusal.
  page.dwSize = 8;
  EXPECT_EQ(CreatePropertySheetPageA(&page), nullptr);
}

TEST(PropertySheet, DestroyedPageLowersTheParentCount) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine's comctl32 ignores PSP_USEREFPARENT";
  ListDialogTemplate dialog(WS_CHILD, LVS_REPORT);
  // Starting at 5 shows that the counter is raised and lowered by one, 5 to 6 to 5, and not set to
  // fixed values.
  UINT refParent = 5;
  PROPSHEETPAGEA page = {};
  page.dwSize = PROPSHEETPAGEA_V2_SIZE;
  page.dwFlags = PSP_DLGINDIRECT | PSP_USEREFPARENT;
  page.pResource = dialog.get();
  page.pfnDlgProc = PlainDialogProc;
  page.pcRefParent = &refParent;
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(refParent, 6u);
  // This page never joined a sheet, so nobody else destroys it.
  EXPECT_TRUE(DestroyPropertySheetPage(handle));
  EXPECT_EQ(refParent, 5u);
}

// Each test picks its own list style, so the window is built by Make and not in SetUp; list_ is
// null until then.
class ListView : public testing::Test {
 protected:
  // A failed ASSERT leaves only this function. A caller that must not go on with a null list_
  // wraps the call in ASSERT_NO_FATAL_FAILURE.
  void Make(DWORD listStyle) {
    dialog_ = std::make_unique<ListDialogTemplate>(WS_POPUP, listStyle);
    window_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog_->get(), nullptr, PlainDialogProc, 0);
    ASSERT_NE(window_, nullptr) << GetLastError();
    list_ = GetDlgItem(window_, 201);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // The list goes with its parent dialog. window_ is still null when a test was skipped before
    // Make or the creation failed.
    if (window_) DestroyWindow(window_);
  }
  std::unique_ptr<ListDialogTemplate> dialog_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(ListView, ColumnsAndItemsReadBackAsStored) {
  ASSERT_NO_FATAL_FAILURE(Make(LVS_REPORT));
  // The refused column must leave nothing behind: the next insertion still gets index 0.
  EXPECT_EQ(InsertColumn(list_, -1, "Size", 40), -1) << "a negative index is refused";
  EXPECT_EQ(InsertColumn(list_, 0, "Name", 150), 0);
  EXPECT_EQ(InsertColumn(list_, 4, "Version", 60), 1) << "an index past the end appends";
  EXPECT_EQ(SendMessageA(list_, LVM_GETCOLUMNWIDTH, 0, 0), 150);
  EXPECT_EQ(SendMessageA(list_, LVM_GETCOLUMNWIDTH, 1, 0), 60);
  char header[32] = {};
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.pszText = header;
  // The room includes the terminator.
  column.cchTextMax = sizeof(header);
  ASSERT_TRUE(SendMessageA(list_, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ(header, "Version");
  // The low two bits of fmt hold the justification. InsertColumn does not set LVCF_FMT, so this
  // reads the default.
  EXPECT_EQ(column.fmt & 3, LVCFMT_LEFT);

  // An index past the end appends; an unsorted list keeps each item where it was put.
  EXPECT_EQ(InsertItem(list_, 0, "b"), 0);
  EXPECT_EQ(InsertItem(list_, 7, "a"), 1);
  // The list is "b", "a" at this point; inserting at 1 moves "a" to 2, which gives the order b, c,
  // a checked below.
  EXPECT_EQ(InsertItem(list_, 1, "c"), 1);
  ASSERT_EQ(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(ItemText(list_, 0, 0), "b");
  EXPECT_EQ(ItemText(list_, 1, 0), "c");
  EXPECT_EQ(ItemText(list_, 2, 0), "a");

  LVITEMA item = {};
  // LVM_SETITEMTEXTA takes the item from wParam and the column from the structure, so iItem is
  // left alone.
  item.iSubItem = 1;
  item.pszText = const_cast<LPSTR>("1.2.3.4");
  EXPECT_TRUE(SendMessageA(list_, LVM_SETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(ItemText(list_, 2, 1), "1.2.3.4");
  // Windows cuts the text to the buffer, terminator included; Wine's ANSI conversion fills the
  // buffer and leaves the terminator out.
  if (!RunningUnderWine()) EXPECT_EQ(ItemText(list_, 2, 1, 4), "1.2");
  // A cell that was never given a text reads as empty.
  EXPECT_EQ(ItemText(list_, 0, 1), "");
  EXPECT_EQ(SendMessageA(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0);
}

// LVM_INSERTITEMA's wParam is documented as "must be zero"; the layer refuses any other.
TEST_F(ListView, InsertItemWithANonZeroWParamIsRefused) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine's comctl32 takes any wParam";
  ASSERT_NO_FATAL_FAILURE(Make(LVS_REPORT));
  InsertColumn(list_, 0, "Name", 100);
  // A small value and one with all bits set; the message prints the second as -1.
  for (WPARAM wParam : {static_cast<WPARAM>(1), static_cast<WPARAM>(-1)}) {
    EXPECT_EQ(InsertItem(list_, 0, "a", wParam), -1) << static_cast<long long>(wParam);
  }
  // A refused insertion adds no item. The same call with a zero wParam then succeeds, so it was
  // wParam that was refused.
  EXPECT_EQ(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(InsertItem(list_, 0, "a"), 0);
}

TEST_F(ListView, SortingListPlacesItemsByText) {
  ASSERT_NO_FATAL_FAILURE(Make(LVS_REPORT | LVS_SORTASCENDING));
  InsertColumn(list_, 0, "Name", 100);
  InsertItem(list_, 0, "b");
  InsertItem(list_, 1, "C");
  // The index asked for gives way to the sort order: "b", then "b", "C", then "a" in front at 0.
  // Letter case does not count, as by byte value "C" would come before "b".
  EXPECT_EQ(InsertItem(list_, 2, "a"), 0);
  EXPECT_EQ(ItemText(list_, 0, 0), "a");
  EXPECT_EQ(ItemText(list_, 2, 0), "C");
}

TEST_F(ListView, DialogTurnsTheBorderIntoAClientEdge) {
  ASSERT_NO_FATAL_FAILURE(Make(LVS_REPORT));
  // The template asks for WS_BORDER, so its absence here is the dialog's doing.
  EXPECT_FALSE(GetWindowLongA(list_, GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(GetWindowLongA(list_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(ListView, ClientAreaLiesInsideTheBorder) {
  ASSERT_NO_FATAL_FAILURE(Make(LVS_REPORT));
  RECT client = {};
  ASSERT_TRUE(GetClientRect(list_, &client));
  EXPECT_EQ(client.left, 0);
  // A loose bound, since the width in pixels follows from dialog units and the font.
  EXPECT_GT(client.right, 100);
  EXPECT_GT(GetSystemMetrics(SM_CXHTHUMB), 0);
  // This is no template, so the branch is compiled even where it is discarded. The hooks it names
  // must therefore be declared on both platforms, though they need a definition only where
  // kPlatformHooks is true.
  if constexpr (testhooks::kPlatformHooks) {
    testhooks::SetListViewClientWidth(300);
    testhooks::SetSystemMetric(SM_CXHTHUMB, 21);
    ASSERT_TRUE(GetClientRect(list_, &client));
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(GetSystemMetrics(SM_CXHTHUMB), 21);
  }
}

// What a dialog heard from its list; its answer to WM_NOTIFY goes through DWLP_MSGRESULT.
struct NotificationLog {
  std::vector<UINT> codes;
  WORD key = 0;
  WPARAM contextMenuFrom = 0;
};
// Global because NotifiedDialogProc is given no pointer of the test's. The test must reset it
// before it creates the window, as messages can arrive during creation.
NotificationLog notifications;

INT_PTR CALLBACK NotifiedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_CONTEXTMENU) {
    notifications.contextMenuFrom = wParam;
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  notifications.codes.push_back(header->code);
  // NMHDR is the first member of NMLVKEYDOWN, so the cast holds, but only for this code; other
  // notifications carry other structures.
  if (header->code == LVN_KEYDOWN) notifications.key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
  // The return value of a dialog procedure says only whether the message was handled. The answer
  // itself is stored here, right before TRUE is returned, so that no other message can replace it.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1234);
  return TRUE;
}

TEST_F(ListView, SelectingEveryItemNeedsAListOfSeveralSelections) {
  Make(LVS_REPORT | LVS_SINGLESEL);
  InsertColumn(list_, 0, "Name", 100);
  for (int i = 0; i < 3; ++i) InsertItem(list_, i, "item");
  LVITEMA selected = {};
  // stateMask names the bits to change and state their new values. The item comes from wParam, so
  // one structure serves all the calls below.
  selected.stateMask = LVIS_SELECTED;
  selected.state = LVIS_SELECTED;
  // Item -1 stands for all items, which a single-selection list refuses as a whole: not even one
  // item ends up selected.
  EXPECT_FALSE(SendMessageA(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&selected)));
  EXPECT_EQ(SendMessageA(list_, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  SendMessageA(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selected));
  SendMessageA(list_, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&selected));
  EXPECT_EQ(SendMessageA(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1) << "one selection at a time";
  // The search starts after the given item, so -1 includes item 0. Finding 2 shows that the
  // selection moved there from 0.
  EXPECT_EQ(SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  // Without LVS_SINGLESEL, from the next message on.
  SetWindowLongA(list_, GWL_STYLE, GetWindowLongA(list_, GWL_STYLE) & ~LVS_SINGLESEL);
  EXPECT_TRUE(SendMessageA(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&selected)));
  EXPECT_EQ(SendMessageA(list_, LVM_GETSELECTEDCOUNT, 0, 0), 3);
  // Item 0 is selected too, but the search begins behind it and finds 1; behind item 2 there is
  // nothing left and the answer is -1.
  EXPECT_EQ(SendMessageA(list_, LVM_GETNEXTITEM, 0, LVNI_SELECTED), 1);
  // Focus is asked for along with selection and must come back clear: selecting all items does not
  // give item 1 the focus.
  EXPECT_EQ(SendMessageA(list_, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED);
  EXPECT_EQ(SendMessageA(list_, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
}

// A key on the list reaches its dialog as LVN_KEYDOWN, a context menu as WM_CONTEXTMENU from the
// list; the dialog's DWLP_MSGRESULT is what the notification's sender gets back.
TEST(ListViewNotifications, KeysAndContextMenusReachTheDialog) {
  ListDialogTemplate dialog(WS_POPUP, LVS_REPORT);
  notifications = NotificationLog();
  HWND window = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog.get(), nullptr, NotifiedDialogProc, 0);
  ASSERT_NE(window, nullptr);
  HWND list = GetDlgItem(window, 201);
  // SendMessageA returns after the message has been handled, so the log is complete here without a
  // message loop.
  SendMessageA(list, WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(notifications.key, 'C');
  bool keyDown = false;
  // The list may send other notifications as well, so the code is looked for anywhere in the log.
  for (UINT code : notifications.codes) keyDown |= code == LVN_KEYDOWN;
  EXPECT_TRUE(keyDown);
  // Coordinates of -1, -1 are what a context menu opened from the keyboard carries.
  SendMessageA(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
  EXPECT_EQ(notifications.contextMenuFrom, reinterpret_cast<WPARAM>(list));
  // A notification made by hand and sent straight to the dialog, so that its answer can be seen:
  // 1234, not the TRUE that the procedure returns.
  NMHDR header = {list, 201, NM_CUSTOMDRAW};
  EXPECT_EQ(SendMessageA(window, WM_NOTIFY, 201, reinterpret_cast<LPARAM>(&header)), 1234);
  DestroyWindow(window);
}

TEST(Clipboard, TextSetWhileOpenIsThereOnceClosed) {
  const char text[] = "Module Name\tVersion\r\n";
  // The clipboard needs a movable block, and CF_TEXT ends at its terminator, which sizeof counts
  // in.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), text, sizeof(text));
  GlobalUnlock(block);
  // A refused block stays with the caller, which is why the same one can be offered again below.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr) << "not open";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  // From here on the clipboard owns the block, so the test does not free it; emptying the
  // clipboard does.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "not open";
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle still belongs to the clipboard: it may be locked and read while the clipboard is
  // open, but not freed.
  HANDLE held = GetClipboardData(CF_TEXT);
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(held)), text);
  GlobalUnlock(held);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

// DT_PATH_ELLIPSIS with DT_MODIFYSTRING: the text as drawn keeps what follows the last backslash
// and the front of the path, "..." between; a text that fits stays as it is.
TEST(DrawText, PathEllipsisKeepsTheFileName) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const std::string path = "c:\\program files\\varnholt\\keldrun\\tevmain.exe";
  SIZE whole = {};
  GetTextExtentPoint32A(dc, path.c_str(), static_cast<int>(path.size()), &whole);
  // Both widths come from the measured text, so the test does not depend on the font: the first
  // has room to spare, the second forces a cut.
  for (LONG width : {whole.cx + 10, whole.cx / 2}) {
    SCOPED_TRACE(width);
    // DT_MODIFYSTRING writes into the buffer and may lengthen the text by a few characters, so it
    // needs a writable copy with room left over.
    char text[300] = {};
    std::strcpy(text, path.c_str());
    RECT box = {0, 0, width, 40};
    EXPECT_GT(DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING), 0);
    std::string shown = text;
    if (width > whole.cx) {
      EXPECT_EQ(shown, path);
      continue;
    }
    EXPECT_EQ(shown.substr(0, 3), "c:\\") << shown;
    // Fifteen characters: three dots, the backslash and the eleven of "tevmain.exe".
    EXPECT_EQ(shown.substr(shown.size() - 15), "...\\tevmain.exe") << shown;
    // The shortened text is measured again, since the right form alone would not show that it
    // fits.
    SIZE drawn = {};
    GetTextExtentPoint32A(dc, text, static_cast<int>(shown.size()), &drawn);
    EXPECT_LE(drawn.cx, width) << shown;
  }
  DeleteDC(dc);
}

// A dialog with DS_SETFONT gives its font to its controls; a device context of a control holds a
// font of its own, which the first SelectObject returns and which selecting it back restores.
// The layer counts the device contexts and those released with another object still selected.
TEST_F(ListView, ADeviceContextHoldsAFontOfItsOwnUntilAnotherIsSelected) {
  ASSERT_NO_FATAL_FAILURE(Make(LVS_REPORT));
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list_, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr) << "the dialog's font";
  // Starting values; the checks below compare differences, so earlier device contexts do not
  // matter.
  long open = 0, strayed = 0;
  if constexpr (testhooks::kPlatformHooks) {
    open = testhooks::OpenDeviceContexts();
    strayed = testhooks::DeviceContextsReleasedWithObjectSelected();
  }
  HDC dc = GetDC(list_);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ own = SelectObject(dc, font);
  EXPECT_NE(own, nullptr);
  EXPECT_NE(own, font);
  // Selecting the own font back returns the one it replaces, and this device context can be
  // released without counting as strayed.
  EXPECT_EQ(SelectObject(dc, own), font);
  if constexpr (testhooks::kPlatformHooks) EXPECT_EQ(testhooks::OpenDeviceContexts(), open + 1);
  EXPECT_EQ(ReleaseDC(list_, dc), 1);
  dc = GetDC(list_);
  ASSERT_NE(dc, nullptr);
  // Left selected on purpose: this release has to raise the count by one, while the first one must
  // not.
  SelectObject(dc, font);
  EXPECT_EQ(ReleaseDC(list_, dc), 1);
  if constexpr (testhooks::kPlatformHooks) {
    EXPECT_EQ(testhooks::OpenDeviceContexts(), open);
    EXPECT_EQ(testhooks::DeviceContextsReleasedWithObjectSelected(), strayed + 1);
  }
}

// A pop-up menu lives until DestroyMenu, which refuses a menu that is gone; the layer counts
// the live ones.
TEST(PopupMenu, LivesUntilDestroyed) {
  long open = 0;
  if constexpr (testhooks::kPlatformHooks) open = testhooks::OpenMenus();
  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(AppendMenuA(menu, MF_STRING, 7, "Copy"));
  if constexpr (testhooks::kPlatformHooks) EXPECT_EQ(testhooks::OpenMenus(), open + 1);
  EXPECT_TRUE(DestroyMenu(menu));
  // The handle is dead after the first call; both a second destruction and an append must fail.
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_FALSE(AppendMenuA(menu, MF_STRING, 7, "Copy"));
  if constexpr (testhooks::kPlatformHooks) EXPECT_EQ(testhooks::OpenMenus(), open);
}

// A global memory block stays locked until it is unlocked as often; the layer counts the locked
// blocks.
TEST(GlobalMemory, ABlockStaysLockedUntilUnlockedAsOften) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(block, nullptr);
  void* first = GlobalLock(block);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GlobalLock(block), first);
  // Blocks are counted, not locks: two locks on one block give 1.
  if constexpr (testhooks::kPlatformHooks) EXPECT_EQ(testhooks::LockedGlobalBlocks(), 1);
  EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
  // GlobalUnlock returns FALSE both when the last lock goes and when it fails, and only the last
  // error tells them apart. A value other than NO_ERROR is set first, so that the check proves the
  // call cleared it.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  if constexpr (testhooks::kPlatformHooks) EXPECT_EQ(testhooks::LockedGlobalBlocks(), 0);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

// What the layer records of a drawing: the text as drawn, its rectangle and format, and the
// device context's text colour and background mode; and the rectangles filled, with their brush.
TEST(DrawText, TheLayerRecordsWhereAndHowTextAndFillsWereDrawn) {
  NeedsLayerHooks("its record of drawings", [&](auto) {
    // The sizes checked below are absolute, so drawings of earlier tests must not be in the
    // record.
    testhooks::ResetPlatform();
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // Colours are stored as 0x00bbggrr, so this is red 0x56, green 0x34, blue 0x12.
    SetTextColor(dc, 0x00123456);
    SetBkMode(dc, TRANSPARENT);
    RECT box = {2, 3, 200, 16};
    HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
    EXPECT_EQ(FillRect(dc, &box, brush), 1);
    char text[] = "c:\\x\\tevmain.exe";
    DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    // DT_CALCRECT writes the measured size into its rectangle, so it gets a copy.
    RECT measure = box;
    DrawTextA(dc, text, -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    DeleteDC(dc);
    const std::vector<testhooks::TextDrawing> drawings = testhooks::TextDrawings();
    ASSERT_EQ(drawings.size(), 1u) << "a measurement is no drawing";
    EXPECT_EQ(drawings[0].text, text);
    // RECT has no comparison of its own, so the four edges are compared as vectors.
    EXPECT_EQ(std::vector<LONG>({drawings[0].box.left, drawings[0].box.top, drawings[0].box.right, drawings[0].box.bottom}),
              std::vector<LONG>({2, 3, 200, 16}));
    EXPECT_EQ(drawings[0].format, static_cast<UINT>(DT_SINGLELINE | DT_NOPREFIX));
    EXPECT_EQ(drawings[0].textColor, 0x00123456u);
    EXPECT_EQ(drawings[0].bkMode, TRANSPARENT);
    const std::vector<testhooks::RectFill> fills = testhooks::RectFills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush, brush);
    EXPECT_EQ(fills[0].box.right, 200);
  });
}

}  // namespace
