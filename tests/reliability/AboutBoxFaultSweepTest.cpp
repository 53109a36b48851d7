// Every allocation and platform call of the About box's operations failing in turn, natively:
// each run ends with the result its contract allows and with nothing left behind (the sweep
// compares the layer's counters before and after every run).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "about/ZAVExtension.h"
#include "launcher/ProductSku.h"
#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "module/ModuleState.h"
#include "platform/testhooks.h"
#include "support/AboutPanelDouble.h"
#include "support/FaultSweep.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/ProductKey.h"
#include "support/ScratchFiles.h"
#include "support/ScratchKey.h"

namespace {

typedef int(WINAPI* DisplayAboutBoxFunction)(HWND);

// An install directory with a ZAVSESS.TXT, named by the product's InstallDir value.
class InstalledProduct {
 public:
  explicit InstalledProduct(const std::string& content) {
    files_.Write("ZAVSESS.TXT", content);
    WriteInstallDir(files_.directory());
  }
  ~InstalledProduct() { RemoveProductKey(); }

 private:
  ScratchFiles files_;
};

TEST(FaultSweep, ProductSkuIsFoundOrLeftUntouched) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    InstalledProduct product("LANG=EN\r\nPRODUCT_SKU=12-34-56789\r\n");
    char sku[kSkuChars];
    int found = 0;
    int runs = SweepFaults(
        [&] {
          std::memset(sku, 'x', sizeof(sku));
          found = ReadProductSku(sku);
        },
        [&](const FaultRun& run) {
          if (found) {
            EXPECT_STREQ(sku, "12-34-56789") << "opportunity " << run.n << " (" << run.failed << ")";
          } else {
            EXPECT_EQ(sku[0], 'x') << "opportunity " << run.n << " (" << run.failed << ") wrote a failed SKU";
          }
          if (run.clean()) {
            EXPECT_EQ(found, 1);
          }
        });
    EXPECT_GT(runs, 3);
  });
}

// The banner is the component's to delete, as the real component does when it closes.
inline void DeleteBanner() {
  for (const PanelCall& call : about_panel_double::Calls()) {
    if (call.method == "SetBitmap" && call.bitmap) DeleteObject(call.bitmap);
  }
}

TEST(FaultSweep, DisplayAboutBoxReleasesTheComponentOnEveryPath) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    LoadedLibrary library;
    about_panel_double::Reset();
    about_panel_double::RegisterComponentClass();
    InstalledProduct product("PRODUCT_SKU=12-34-56789\n");
    auto display = library.Export<DisplayAboutBoxFunction>("DisplayAboutBox");
    ASSERT_NE(display, nullptr);
    // The component stays loaded once COM has loaded it, as a real in-process server would.
    ASSERT_EQ(display(nullptr), 1);
    DeleteBanner();

    int result = -1;
    int runs = SweepFaults(
        [&] {
          about_panel_double::Reset();
          result = display(nullptr);
          DeleteBanner();
        },
        [&](const FaultRun& run) {
          EXPECT_TRUE(result == 0 || result == 1) << result;
          EXPECT_EQ(about_panel_double::LiveObjects(), 0) << "opportunity " << run.n << " (" << run.failed << ")";
          EXPECT_EQ(testhooks::OpenGdiObjects(), 0) << "opportunity " << run.n << " (" << run.failed << ")";
          bool shown = false;
          for (const PanelCall& call : about_panel_double::Calls()) shown |= call.method == "Show";
          EXPECT_EQ(result == 1, shown) << "opportunity " << run.n << " (" << run.failed << ")";
          if (run.clean()) {
            EXPECT_EQ(result, 1);
          }
        });
    EXPECT_GT(runs, 5);
  });
}

BOOL CALLBACK KeepPage(HPROPSHEETPAGE page, LPARAM pages) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(pages)->push_back(page);
  return TRUE;
}

TEST(FaultSweep, AddPagesAnswersSOkAndEveryPageItGaveCanBeDestroyed) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    LoadedLibrary library;
    void* out = nullptr;
    ASSERT_HR(CreateZAVExtension(nullptr, IID_IShellPropSheetExt, &out), S_OK);
    IShellPropSheetExt* extension = static_cast<IShellPropSheetExt*>(out);
    HRESULT hr = E_FAIL;
    std::vector<HPROPSHEETPAGE> pages;
    LONG locks = ReadLockCount(activeModule);
    int runs = SweepFaults(
        [&] {
          pages.clear();
          hr = extension->AddPages(KeepPage, reinterpret_cast<LPARAM>(&pages));
          for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);
        },
        [&](const FaultRun& run) {
          EXPECT_HR(hr, S_OK) << "opportunity " << run.n << " (" << run.failed << ")";
          EXPECT_LE(pages.size(), 1u);
          EXPECT_EQ(ReadLockCount(activeModule), locks) << "opportunity " << run.n << " (" << run.failed << ")";
          if (run.clean()) {
            EXPECT_EQ(pages.size(), 1u);
          }
        });
    EXPECT_GT(runs, 1);
    extension->Release();
  });
}

// Through the export, as COM calls it: a failed request caches nothing, so every failed run
// leaves the counters as they were; the clean run ends the sweep with the object cached.
TEST(FaultSweep, DllGetClassObjectCachesOnlyAWholeClassObject) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    LoadedLibrary library;
    HRESULT hr = E_FAIL;
    void* out = nullptr;
    int runs = SweepFaults(
        [&] {
          out = reinterpret_cast<void*>(1);
          hr = DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out);
          if (SUCCEEDED(hr)) static_cast<IUnknown*>(out)->Release();
        },
        [&](const FaultRun& run) {
          if (FAILED(hr)) {
            EXPECT_HR(hr, E_OUTOFMEMORY) << "opportunity " << run.n << " (" << run.failed << ")";
            EXPECT_EQ(out, nullptr) << "opportunity " << run.n << " (" << run.failed << ")";
          }
          EXPECT_EQ(ReadLockCount(activeModule), 0) << "opportunity " << run.n << " (" << run.failed << ")";
          if (run.clean()) {
            EXPECT_HR(hr, S_OK);
          }
        },
        // The clean run leaves the class object cached by the module, as it should.
        5000, /*lastRunMayKeep=*/true);
    EXPECT_GT(runs, 1);
    EXPECT_HR(DllCanUnloadNow(), S_OK);
  });
}

}  // namespace
