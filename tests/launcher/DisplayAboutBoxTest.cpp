// DisplayAboutBox against a recording stand-in of the About-box component (native layer only:
// the stand-in is an in-process module of the layer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/AboutPanel.h"
#include "launcher/DisplayAboutBox.h"
#include "product/Identifiers.h"
#include "platform/testhooks.h"
#include "support/AboutPanelDouble.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/ProductKey.h"
#include "support/ScratchFiles.h"
#include "support/ScratchKey.h"

namespace {

// Loads the launcher library, calls its exported DisplayAboutBox and compares the calls recorded
// by the registered COM class with a fixed list. SetUp clears the record, registers the class and
// fetches the function; a test then prepares a SKU file, component options or an armed fault,
// calls display_ and reads about_panel_double::Calls(). That record is shared state, so a test
// that runs display_ again calls Restart in between. TearDown frees the last banner and removes
// the product's key, which would otherwise carry over into the next test.
typedef int(WINAPI* DisplayAboutBoxFunction)(HWND);

// The SKU expected when no file supplies one. The files written here use other digits, so a wrong
// source shows up as a wrong value.
const char kDefaultSku[] = "05-13-40917";
// The two extensions as the component knows them, written out rather than taken from the library.
const CLSID kZAVExtensionClass = {0x6A1D4E22, 0x85C3, 0x4B7E, {0x9F, 0x02, 0x3C, 0x8D, 0x71, 0xA5, 0xB6, 0x40}};
const CLSID kMakerPageExtensionClass = {0x7C05E3B8, 0x29FA, 0x4E61, {0xB3, 0xD9, 0x5A, 0x4F, 0x80, 0xC2, 0x1E, 0x97}};

// One row of the expected record. ExpectSequence compares name and value for SetProperty calls
// alone, so the arguments of SetBitmap and Show are checked in tests of their own.
struct Expected {
  const char* method;
  const char* name;
  std::string value;
  // Null where the row has no extension to compare.
  const CLSID* extension;
};

// Ten calls, of which only the SKU varies. Other tests check the count as a plain 10, and five
// SetProperty rows as a plain 5, so a change to this list has to be carried over to them.
inline std::vector<Expected> ExpectedSequence(const std::string& sku) {
  return {
      {"SetProperty", "SKU", sku, nullptr},
      {"SetBitmap", "", "", nullptr},
      {"SetProperty", "Name", "Keldrun", nullptr},
      {"SetProperty", "Support.PhoneNum", "(800) 555-0142", nullptr},
      {"SetProperty", "Support.WebSite", "http://www.varnholt.com/techsupp/", nullptr},
      {"SetProperty", "DisplayVersion", "2000", nullptr},
      {"AddExtension", "", "", &kZAVExtensionClass},
      {"AddExtension", "", "", &kMakerPageExtensionClass},
      {"Show", "", "", nullptr},
      {"Release", "", "", nullptr},
  };
}

inline void ExpectSequence(const std::vector<Expected>& expected) {
  const std::vector<PanelCall>& calls = about_panel_double::Calls();
  // Stops before the loop when the lengths differ, because the loop uses one index for both lists.
  // The return leaves this helper alone; the calling test goes on.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].method, expected[i].method) << "call " << i;
    if (calls[i].method == "SetProperty") {
      EXPECT_EQ(calls[i].name, expected[i].name) << "call " << i;
      EXPECT_EQ(calls[i].value, expected[i].value) << "call " << i << ", " << expected[i].name;
    }
    if (expected[i].extension) EXPECT_TRUE(IsEqualCLSID(calls[i].extension, *expected[i].extension)) << "call " << i;
  }
}

// Returns the first match, or null if there is none; for "SetProperty" that is the SKU, the first
// property set. The pointer goes into the recorded calls, so use it before the next Reset.
inline const PanelCall* FindCall(const char* method) {
  for (const PanelCall& call : about_panel_double::Calls()) {
    if (call.method == method) return &call;
  }
  return nullptr;
}

class DisplayAboutBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    NeedsLayerHooks("the recording About-box component", [&](auto) {
      about_panel_double::Reset();
      about_panel_double::RegisterComponentClass();
      display_ = library_.Export<DisplayAboutBoxFunction>("DisplayAboutBox");
      // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests call
      // display_ without checking it again.
      ASSERT_NE(display_, nullptr);
    });
  }
  void TearDown() override {
    if constexpr (testhooks::kPlatformHooks) {
      // Has to come before the count of GDI objects: the banner of the last run is still alive by
      // design and would be counted as a leak.
      Restart();
      EXPECT_EQ(testhooks::OpenGdiObjects(), 0);
      RemoveProductKey();
    }
  }
  // Deletes the banner of the last run (the launcher never deletes it: the component may keep
  // it) and starts a fresh record.
  void Restart(const AboutPanelDoubleOptions& options = AboutPanelDoubleOptions()) {
    // Runs before Reset, which discards the only copy of the handle kept here. The handle is null
    // after a failed bitmap load, and DeleteObject then merely returns FALSE.
    if (const PanelCall* call = FindCall("SetBitmap")) DeleteObject(call->bitmap);
    about_panel_double::Reset(options);
  }
  // Both steps are needed: the lookup finds the file only through the InstallDir value.
  void WriteSkuFile(const std::string& content) {
    files_.Write("ZAVSESS.TXT", content);
    WriteInstallDir(files_.directory());
  }

  LoadedLibrary library_;
  ScratchFiles files_;
  // Points into library_, so it is usable only as long as the fixture holds the library.
  DisplayAboutBoxFunction display_ = nullptr;
};

TEST_F(DisplayAboutBoxTest, DrivesTheComponentInTheFixedOrder) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    WriteSkuFile("PRODUCT_SKU=12-34-56789\r\n");
    // A made-up handle: the test only checks that the same value arrives at Show.
    HWND parent = reinterpret_cast<HWND>(0x4711);
    EXPECT_EQ(display_(parent), 1);
    EXPECT_EQ(testhooks::LastCreationContext(), static_cast<DWORD>(CLSCTX_INPROC_SERVER)) << "the component in-process alone";
    ExpectSequence(ExpectedSequence("12-34-56789"));
    const PanelCall* show = FindCall("Show");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->window, parent);
    EXPECT_EQ(show->reserved, 0u);
    EXPECT_EQ(about_panel_double::LiveObjects(), 0) << "the component was not released";
    const PanelCall* release = FindCall("Release");
    ASSERT_NE(release, nullptr);
    EXPECT_TRUE(release->inApartment) << "the component goes before COM is uninitialised";
    EXPECT_TRUE(about_panel_double::BuffersIntactAtShow());
  });
}

TEST_F(DisplayAboutBoxTest, EachPropertyHasItsOwnBufferValidUntilShow) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    EXPECT_EQ(display_(nullptr), 1);
    std::vector<const char*> buffers;
    for (const PanelCall& call : about_panel_double::Calls()) {
      if (call.method != "SetProperty") continue;
      // Compares addresses, not texts: with one buffer reused, a component that keeps the pointers
      // until Show would find the last text under every name.
      for (const char* other : buffers) EXPECT_NE(call.valuePointer, other) << call.name << " shares a buffer";
      buffers.push_back(call.valuePointer);
    }
    // Shows that the loop above really met the five properties and did not pass on an empty
    // record.
    EXPECT_EQ(buffers.size(), 5u);
    EXPECT_TRUE(about_panel_double::BuffersIntactAtShow());
  });
}

TEST_F(DisplayAboutBoxTest, NullParentReachesShowAsNull) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    EXPECT_EQ(display_(nullptr), 1);
    const PanelCall* show = FindCall("Show");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->window, nullptr);
  });
}

TEST_F(DisplayAboutBoxTest, BannerIsTheLibrarysBitmapAndStaysAlive) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    EXPECT_EQ(display_(nullptr), 1);
    const PanelCall* call = FindCall("SetBitmap");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->reserved, 0u);
    BITMAP info = {};
    // GetObjectA returns the number of bytes it stored, and 0 for a handle that is null or already
    // deleted.
    ASSERT_EQ(GetObjectA(call->bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)))
        << "the launcher deleted the bitmap or never loaded it";
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 207);
  });
}

// The product's key is read with KEY_READ, which a standard user, who may change none of
// HKEY_LOCAL_MACHINE, still gets.
TEST_F(DisplayAboutBoxTest, AStandardUserSeesTheSkuOfTheFile) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    WriteSkuFile("PRODUCT_SKU=12-34-56789\r\n");
    // Switched on only after the file and InstallDir are written, and off again before TearDown,
    // since both change HKEY_LOCAL_MACHINE.
    testhooks::SetStandardUser(true);
    EXPECT_EQ(display_(nullptr), 1);
    testhooks::SetStandardUser(false);
    ExpectSequence(ExpectedSequence("12-34-56789"));
  });
}

// 259 characters, the most that a property holds with its terminator.
TEST_F(DisplayAboutBoxTest, TheLongestSkuIsHandedOnWhole) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    const std::string sku(259, '7');
    // The line has 12 + 259 = 271 characters, well within the 519 that the lookup matches at once.
    WriteSkuFile("PRODUCT_SKU=" + sku + "\r\n");
    EXPECT_EQ(display_(nullptr), 1);
    ExpectSequence(ExpectedSequence(sku));
  });
}

TEST_F(DisplayAboutBoxTest, WithoutSkuFileTheDefaultSkuIsShown) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    EXPECT_EQ(display_(nullptr), 1);
    ExpectSequence(ExpectedSequence(kDefaultSku));
    // The first run had no InstallDir at all; now the file is found but has no PRODUCT_SKU line.
    // Both ways end in the default.
    WriteSkuFile("USER=ann\n");
    Restart();
    EXPECT_EQ(display_(nullptr), 1);
    ExpectSequence(ExpectedSequence(kDefaultSku));
  });
}

// With a SKU from the file, four strings are loaded; without one, the default SKU is a fifth.
TEST_F(DisplayAboutBoxTest, DefaultSkuIsLoadedOnlyWhenTheFileGivesNone) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    WriteSkuFile("PRODUCT_SKU=12-34-56789\n");
    // Arms the fifth load. With four loads it is never reached, so the name of the last failed
    // call stays empty.
    testhooks::FailCall("LoadStringA", 5);
    EXPECT_EQ(display_(nullptr), 1);
    EXPECT_STREQ(testhooks::LastFailedOpportunity(), "") << "a fifth string was loaded";
    testhooks::ClearFaults();

    // Without the key the lookup no longer finds the file, though the file itself is still there.
    RemoveProductKey();
    Restart();
    testhooks::FailCall("LoadStringA", 1);
    EXPECT_EQ(display_(nullptr), 1);
    EXPECT_STREQ(testhooks::LastFailedOpportunity(), "LoadStringA");
    testhooks::ClearFaults();
    const PanelCall* sku = FindCall("SetProperty");
    ASSERT_NE(sku, nullptr);
    EXPECT_EQ(sku->name, "SKU");
    EXPECT_EQ(sku->value, "") << "the first string loaded is the default SKU";
  });
}

TEST_F(DisplayAboutBoxTest, MissingResourcesGiveEmptyTextsAndANullBitmap) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    // The n-th string load fails: only that property is empty, and the sequence is unchanged. The
    // failed load leaves its buffer untouched, so the text is empty only if the buffer was
    // zero-filled before the load.
    const char* rows[] = {"SKU", "Name", "Support.PhoneNum", "Support.WebSite", "DisplayVersion"};
    // No SKU file exists here, so the default SKU is load 1 and load n belongs to rows[n - 1]:
    // with n = 3, Support.PhoneNum alone is empty.
    for (int n = 1; n <= 5; ++n) {
      Restart();
      testhooks::FailCall("LoadStringA", n);
      EXPECT_EQ(display_(nullptr), 1);
      testhooks::ClearFaults();
      int property = 0;
      for (const PanelCall& call : about_panel_double::Calls()) {
        if (call.method != "SetProperty") continue;
        EXPECT_EQ(call.name, rows[property]);
        if (property == n - 1) {
          EXPECT_EQ(call.value, "") << call.name;
        } else {
          EXPECT_NE(call.value, "") << call.name << " with load " << n << " failing";
        }
        ++property;
      }
      EXPECT_EQ(about_panel_double::Calls().size(), 10u);
    }
    Restart();
    // A failed bitmap load does not skip SetBitmap; the call is still made, with a null handle,
    // and the count stays at ten.
    testhooks::FailCall("LoadBitmapA", 1);
    EXPECT_EQ(display_(nullptr), 1);
    testhooks::ClearFaults();
    const PanelCall* bitmap = FindCall("SetBitmap");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bitmap, nullptr);
    EXPECT_EQ(about_panel_double::Calls().size(), 10u);
  });
}

TEST_F(DisplayAboutBoxTest, FailingMethodsChangeNeitherSequenceNorResult) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    for (HRESULT failure : {E_FAIL, E_INVALIDARG, static_cast<HRESULT>(0x8000FFFF)}) {
      AboutPanelDoubleOptions options;
      options.methodResult = failure;
      Restart(options);
      EXPECT_EQ(display_(nullptr), 1) << std::hex << failure;
      ExpectSequence(ExpectedSequence(kDefaultSku));
    }
    Restart();
  });
}

TEST_F(DisplayAboutBoxTest, ComponentThatCannotBeCreatedGivesZeroAndLoadsNothing) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    // Gives a stray SKU lookup a file to open, so that it would hit the CreateFileA fault.
    WriteSkuFile("PRODUCT_SKU=12-34-56789\n");
    struct Case {
      const char* what;
      bool registered;
      HRESULT createResult;
      // Success with a null pointer: the HRESULT alone does not tell whether there is an object to
      // call.
      bool createsNothing;
    } cases[] = {
        {"class not registered", false, S_OK, false},
        {"interface refused", true, E_NOINTERFACE, false},
        {"creation fails", true, E_OUTOFMEMORY, false},
        {"creation succeeds without an object", true, S_OK, true},
    };
    // Each of these calls, if it ran, would be the armed fault's first hit (the SKU lookup opens the
    // file; the registry is no witness, since COM itself reads it).
    const char* untouched[] = {"CreateFileA", "LoadStringA", "LoadBitmapA"};
    for (const Case& c : cases) {
      // SetUp and earlier rows leave the class registered, so each row starts by removing it.
      RemoveTreeForTest(HKEY_CLASSES_ROOT, "CLSID\\{2F8B9C30-14E6-4D5A-8C7B-E91A06D3F25C}");
      if (c.registered) about_panel_double::RegisterComponentClass();
      // One run per function, 4 x 3 = 12 in all, each with a single armed fault that must stay
      // unused.
      for (const char* function : untouched) {
        AboutPanelDoubleOptions options;
        options.createResult = c.createResult;
        options.createsNothing = c.createsNothing;
        Restart(options);
        testhooks::FailCall(function, 1);
        EXPECT_EQ(display_(nullptr), 0) << c.what;
        EXPECT_STREQ(testhooks::LastFailedOpportunity(), "") << c.what << ": " << function << " ran";
        testhooks::ClearFaults();
        EXPECT_TRUE(about_panel_double::Calls().empty()) << c.what;
      }
    }
    EXPECT_EQ(testhooks::ReadCounters().openKeys, 0);
  });
}

// The apartment is left as it was found: CoUninitialize balances only a successful CoInitialize.
TEST_F(DisplayAboutBoxTest, CoUninitializeBalancesOnlyASuccessfulCoInitialize) {
  NeedsLayerHooks("the recording About-box component", [&](auto) {
    // COM counts initialisations per thread: S_OK opens the apartment, S_FALSE means it was
    // already open. The count is 1 here, 2 within display_ and 1 after it; the probe that follows
    // raises it to 2 and its CoUninitialize takes it back to 1.
    ASSERT_HR(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(display_(nullptr), 1) << "inside an apartment of the caller's (S_FALSE)";
    EXPECT_HR(CoInitialize(nullptr), S_FALSE) << "the caller's apartment was closed";
    CoUninitialize();
    // Armed after the test's own calls, so the first hit is the CoInitialize inside display_. That
    // run adds nothing to the count and must take nothing away.
    testhooks::FailCall("CoInitialize", 1);
    Restart();
    EXPECT_EQ(display_(nullptr), 1) << "CoInitialize failed, the caller's apartment serves";
    testhooks::ClearFaults();
    EXPECT_EQ(about_panel_double::Calls().size(), 10u);
    EXPECT_HR(CoInitialize(nullptr), S_FALSE) << "an unbalanced CoUninitialize closed the caller's apartment";
    CoUninitialize();
    // The first call balances the probe above, this one the CoInitialize at the start of the test.
    // The count is then 0, which is why the next CoInitialize has to give S_OK.
    CoUninitialize();
    EXPECT_HR(CoInitialize(nullptr), S_OK) << "the apartment was not left as found";
    CoUninitialize();
  });
}

}  // namespace
