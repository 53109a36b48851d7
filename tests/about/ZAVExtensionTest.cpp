// ZAVExtension's pages: AddPages offers the module list page, destroys a page the callback
// refuses, and the page holds the library loaded while it exists.
#include <gtest/gtest.h>

#include <vector>

#include "about/ModuleInventory.h"
#include "about/ZAVExtension.h"
#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "module/ModuleState.h"
#include "platform/testhooks.h"
#include "resources/resource.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/Platform.h"

namespace {

// Each test has AddPages offer its pages to AddPage, whose LPARAM carries a PageSink, and then
// checks what the sink recorded against the library's lock count. The live extension object adds
// one to that count, and so does each live page where the platform honours pcRefParent. An
// accepted page belongs to the test, which destroys it or hands it to a property sheet that does.
// A refused page is destroyed by AddPages, so the sink counts the call but keeps no handle.
struct PageSink {
  BOOL accept = TRUE;
  std::vector<HPROPSHEETPAGE> pages;
  int calls = 0;
};

BOOL CALLBACK AddPage(HPROPSHEETPAGE page, LPARAM lParam) {
  PageSink* sink = reinterpret_cast<PageSink*>(lParam);
  ++sink->calls;
  if (sink->accept) sink->pages.push_back(page);
  return sink->accept;
}

class ZAVExtensionTest : public testing::Test {
 protected:
  void SetUp() override {
    void* out = nullptr;
    ASSERT_HR(CreateZAVExtension(nullptr, IID_IShellPropSheetExt, &out), S_OK);
    pages_ = static_cast<IShellPropSheetExt*>(out);
  }
  void TearDown() override {
    // Null when SetUp failed to create the object, or when the test has already released it.
    if (pages_) pages_->Release();
  }
  static LONG LockCount() { return ReadLockCount(activeModule); }

  // Members outlive TearDown, so the object is released before library_ is destroyed.
  LoadedLibrary library_;
  IShellPropSheetExt* pages_ = nullptr;
};

TEST_F(ZAVExtensionTest, AddedPageHoldsTheLibraryUntilItIsDestroyed) {
  PageSink sink;
  LONG before = LockCount();
  EXPECT_HR(pages_->AddPages(AddPage, reinterpret_cast<LPARAM>(&sink)), S_OK);
  ASSERT_EQ(sink.pages.size(), 1u);
  pages_->Release();
  // Keeps TearDown from releasing the object a second time.
  pages_ = nullptr;
  // Wine's comctl32 ignores pcRefParent; Windows raises it when the page is created.
  if (!RunningUnderWine()) {
    // The count goes from 1 (the object) to 2 with the page and back to 1 on Release: the same
    // number as before, but now held by the page.
    EXPECT_EQ(LockCount(), before);
    EXPECT_HR(DllCanUnloadNow(), S_FALSE) << "the page still holds the library, though the object is gone";
  }
  EXPECT_TRUE(DestroyPropertySheetPage(sink.pages[0]));
  EXPECT_EQ(LockCount(), 0);
  EXPECT_HR(DllCanUnloadNow(), S_OK);
}

TEST_F(ZAVExtensionTest, RefusedPageIsDestroyedAtOnce) {
  PageSink sink;
  sink.accept = FALSE;
  LONG before = LockCount();
  // A refusal is no error to the caller: AddPages still answers S_OK.
  EXPECT_HR(pages_->AddPages(AddPage, reinterpret_cast<LPARAM>(&sink)), S_OK);
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(LockCount(), before) << "the page's raise of the lock count is undone";
}

TEST_F(ZAVExtensionTest, EveryCallAddsAPageOfItsOwn) {
  PageSink sink;
  EXPECT_HR(pages_->AddPages(AddPage, reinterpret_cast<LPARAM>(&sink)), S_OK);
  EXPECT_HR(pages_->AddPages(AddPage, reinterpret_cast<LPARAM>(&sink)), S_OK);
  ASSERT_EQ(sink.pages.size(), 2u);
  EXPECT_NE(sink.pages[0], sink.pages[1]);
  if (!RunningUnderWine()) EXPECT_EQ(LockCount(), 3) << "the object and two pages";
  // The sink accepted both pages, so they are the test's to destroy; the count then falls from 3
  // to 1.
  for (HPROPSHEETPAGE page : sink.pages) DestroyPropertySheetPage(page);
  EXPECT_EQ(LockCount(), 1);
}

// The page is dialog 201 of this library run by ModulePageProc: a property sheet shows its list.
TEST_F(ZAVExtensionTest, PageIsTheModuleListOfThisLibrary) {
  PageSink sink;
  ASSERT_HR(pages_->AddPages(AddPage, reinterpret_cast<LPARAM>(&sink)), S_OK);
  ASSERT_EQ(sink.pages.size(), 1u);
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof(header);
  // Modeless, so that PropertySheetA returns the sheet's window at once; a modal sheet would block
  // here until it was closed.
  header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW;
  header.pszCaption = "About";
  header.nPages = 1;
  header.phpage = sink.pages.data();
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
  ASSERT_NE(sheet, nullptr);
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, IDC_MODULE_LIST);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), kModuleCount) << "filled when the dialog was initialised";
  // The sheet has taken over the page, so DestroyPropertySheetPage must not be called on it as
  // well.
  DestroyWindow(sheet);  // the sheet destroys its pages
  EXPECT_EQ(LockCount(), 1) << "only the object is left";
}

// The description the page was made from, as the layer keeps it: the size up to the header
// subtitle and PSP_USEREFPARENT alone, so no icon, title, callback or header texts are read.
TEST_F(ZAVExtensionTest, PageDescriptionIsTheSecondVersionWithTheParentCounterAlone) {
  NeedsLayerHooks("its page descriptions and failing calls", [&](auto) {
    PageSink sink;
    ASSERT_HR(pages_->AddPages(AddPage, reinterpret_cast<LPARAM>(&sink)), S_OK);
    ASSERT_EQ(sink.pages.size(), 1u);
    const PROPSHEETPAGEA* page = testhooks::PageDescription(sink.pages[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->dwSize, PROPSHEETPAGEA_V2_SIZE);
    EXPECT_EQ(page->dwFlags, static_cast<DWORD>(PSP_USEREFPARENT));
    EXPECT_EQ(page->hInstance, activeModule->instance);
    EXPECT_EQ(page->pszTemplate, MAKEINTRESOURCEA(IDD_MODULE_PAGE));
    // The page counts directly in the module's lockCount, which is how a live page makes
    // DllCanUnloadNow answer S_FALSE.
    EXPECT_EQ(page->pcRefParent, reinterpret_cast<UINT*>(&activeModule->lockCount));
    DestroyPropertySheetPage(sink.pages[0]);
  });
}

TEST_F(ZAVExtensionTest, PageThatCannotBeCreatedIsNotOffered) {
  NeedsLayerHooks("its page descriptions and failing calls", [&](auto) {
    PageSink sink;
    testhooks::FailCall("CreatePropertySheetPageA", 1);
    EXPECT_HR(pages_->AddPages(AddPage, reinterpret_cast<LPARAM>(&sink)), S_OK);
    // Cleared before the checks, so that the fault cannot reach later calls.
    testhooks::ClearFaults();
    EXPECT_EQ(sink.calls, 0);
    // Only the object counts: a page that was never created leaves no raise behind.
    EXPECT_EQ(LockCount(), 1);
  });
}

}  // namespace
