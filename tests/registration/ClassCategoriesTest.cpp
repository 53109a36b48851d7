// The class-table walks and the component-category step, natively: a recording stand-in for the
// component-categories manager is installed as a module of the layer under its class identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/ClassRow.h"
#include "module/ModuleState.h"
#include "platform/testhooks.h"
#include "registration/ClassCategories.h"
#include "registration/ServerRegistration.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"

namespace {

// All rows and calls in these tests use this one class, so Record can mark a call made for a
// different one.
const CLSID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// The two categories differ in the top hex digit of Data1, which is how Record names them: A shows
// as 10 and B as 11.
const CATID kCategoryA = {0xA0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
const CATID kCategoryB = {0xB0000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
// An array and not a pointer, so that sizeof gives the length with the terminator when the name
// goes into the registry.
const char kManagerFile[] = "CategoryManagerDouble.dll";

// What the stand-in was asked, one line per call: "<method> <first GUID word> <count>".
struct ManagerLog {
  // Each line holds the method's name and then the top hex digit of each category in decimal, as
  // in "RegisterClassImplCategories 10".
  std::vector<std::string> calls;
  int created = 0;
  long live = 0;
  int failCall = 0;  // the call (counting from 1) that answers E_FAIL; 0: none
};
// Global because the manager is created through its factory and has no other way to reach the
// test.
ManagerLog log;

class CategoryManager final : public ICatRegister {
 public:
  // A new manager holds no reference; CreateInstance takes the first one. live counts the objects,
  // so that TearDown can tell whether one was left over.
  CategoryManager() { ++log.live; }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ICatRegister)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<ICatRegister*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local, as the member is gone once the object has deleted itself.
    ULONG left = --references_;
    if (left == 0) {
      --log.live;
      delete this;
    }
    return left;
  }
  // A count of zero keeps Record from touching the array, so these two log just their name.
  STDMETHODIMP RegisterCategories(ULONG, CATEGORYINFO[]) override { return Record("RegisterCategories", nullptr, 0); }
  STDMETHODIMP UnRegisterCategories(ULONG, CATID[]) override { return Record("UnRegisterCategories", nullptr, 0); }
  STDMETHODIMP RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return Record("RegisterClassImplCategories", &clsid, count, categories);
  }
  STDMETHODIMP UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return Record("UnRegisterClassImplCategories", &clsid, count, categories);
  }
  STDMETHODIMP RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return Record("RegisterClassReqCategories", &clsid, count, categories);
  }
  STDMETHODIMP UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return Record("UnRegisterClassReqCategories", &clsid, count, categories);
  }

 private:
  // Logs the call before it answers, so a call that is made to fail is in the log as well.
  HRESULT Record(const char* method, const CLSID* clsid, ULONG count, CATID* categories = nullptr) {
    std::string line = method;
    if (clsid && !IsEqualCLSID(*clsid, kClass)) line += " <another class>";
    // 0xA0000001 shifted right by 28 bits leaves 10.
    for (ULONG i = 0; i < count; ++i) line += " " + std::to_string(categories[i].Data1 >> 28);
    log.calls.push_back(line);
    // The number of the call is the size of the list, so a test that clears calls also starts the
    // counting for failCall again. The size is at least 1 here, so a failCall of 0 never matches.
    return static_cast<int>(log.calls.size()) == log.failCall ? E_FAIL : S_OK;
  }
  ULONG references_ = 0;
};

// The one factory is a global object that is not created or deleted by its callers. Its reference
// counts are therefore fixed numbers, and QueryInterface hands it out without counting.
class ManagerFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ++log.created;
    CategoryManager* manager = new CategoryManager;
    // Holds the manager during the query. On success the count goes 0, 1, 2 and back to 1, which
    // is the caller's reference; if the interface is refused it goes 0, 1, 0 and Release deletes
    // the object.
    manager->AddRef();
    HRESULT hr = manager->QueryInterface(iid, out);
    manager->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
ManagerFactory factory;

HRESULT STDAPICALLTYPE GetManagerClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  *out = nullptr;
  // The module serves this single class and refuses others.
  if (!IsEqualCLSID(clsid, CLSID_StdComponentCategoriesMgr)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}
// Agrees to be unloaded only when no manager is alive.
HRESULT STDAPICALLTYPE ManagerCanUnloadNow() { return log.live == 0 ? S_OK : S_FALSE; }

// Pairs of name and address, closed by a pair of nulls.
const testhooks::ModuleExport kManagerExports[] = {
    {"DllGetClassObject", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetManagerClassObject))},
    {"DllCanUnloadNow", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&ManagerCanUnloadNow))},
    {nullptr, nullptr},
};

// Two halves that must agree on the file name: the module registered with the layer, and the
// registry entry under the manager's class identifier that leads COM to it.
inline void InstallManager() {
  testhooks::RegisterNativeModule(kManagerFile, nullptr, kManagerExports, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{0002E005-0000-0000-C000-000000000046}\\InprocServer32", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A null value name writes the key's default value, where COM looks for the server's file.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kManagerFile), sizeof(kManagerFile));
  RegCloseKey(key);
}

// Kind 1 is an implemented category, 2 a required one, and 0 ends the map. The second category
// appears under both kinds, so a mix-up of the methods shows in the log.
const CategoryMapEntry kMap[] = {{1, &kCategoryA}, {2, &kCategoryB}, {1, &kCategoryB}, {0, nullptr}};

class ClassCategories : public testing::Test {
 protected:
  void SetUp() override {
    NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
      // Reset before each test, since the log is global and would carry over calls, counts and
      // failCall.
      log = ManagerLog();
      InstallManager();
      ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    });
  }
  void TearDown() override {
    if constexpr (testhooks::kPlatformHooks) {
      // COM is shut down while the module is still registered, so whatever it still calls there
      // can be reached. The check for live managers comes after that, when COM has let go of its
      // own references.
      CoUninitialize();
      EXPECT_EQ(log.live, 0) << "the manager is released on every path";
      testhooks::UnregisterNativeModule(kManagerFile);
    }
  }
};

TEST_F(ClassCategories, NoMapCreatesNoManager) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    // A null map is success in both directions.
    EXPECT_HR(UpdateClassCategories(&kClass, nullptr, TRUE), S_OK);
    EXPECT_HR(UpdateClassCategories(&kClass, nullptr, FALSE), S_OK);
    EXPECT_EQ(log.created, 0);
  });
}

TEST_F(ClassCategories, ImplementedAndRequiredCategoriesGoToTheirMethodsOneAtATime) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    EXPECT_HR(UpdateClassCategories(&kClass, kMap, TRUE), S_OK);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"RegisterClassImplCategories 10", "RegisterClassReqCategories 11",
                                                   "RegisterClassImplCategories 11"}));
    // Leaves only the removal's calls for the next check; created is not cleared and keeps
    // counting.
    log.calls.clear();
    EXPECT_HR(UpdateClassCategories(&kClass, kMap, FALSE), S_OK);
    // Removal walks the map in the same order as registration, not backwards.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"UnRegisterClassImplCategories 10",
                                                   "UnRegisterClassReqCategories 11",
                                                   "UnRegisterClassImplCategories 11"}));
    // One manager for each of the two updates, not one for each of the six calls.
    EXPECT_EQ(log.created, 2);
  });
}

TEST_F(ClassCategories, RegisteringStopsAtTheFirstFailureAndRemovingGoesOn) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    // The second call, for the required category, fails; the third entry is then not tried, and
    // the log ends at two.
    log.failCall = 2;
    EXPECT_HR(UpdateClassCategories(&kClass, kMap, TRUE), E_FAIL);
    EXPECT_EQ(log.calls.size(), 2u);
    log.calls.clear();
    // The list was just cleared, so this is the first removal. Its failure neither stops the other
    // two nor shows in the result.
    log.failCall = 1;
    EXPECT_HR(UpdateClassCategories(&kClass, kMap, FALSE), S_OK);
    EXPECT_EQ(log.calls.size(), 3u);
  });
}

TEST_F(ClassCategories, WithoutAManagerTheCategoriesAreNotRecorded) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    // Takes away the entry InstallManager wrote, so the manager cannot be found. That counts as
    // success, and SetUp writes the entry again for the next test.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{0002E005-0000-0000-C000-000000000046}\\InprocServer32");
    EXPECT_HR(UpdateClassCategories(&kClass, kMap, TRUE), S_OK);
    EXPECT_EQ(log.created, 0);
  });
}

// A class table of its own: each row's registration function records its calls.
std::vector<std::string> rowCalls;
// The answer of the first row alone; the other rows succeed whatever it is.
HRESULT rowResult = S_OK;
HRESULT UpdateFirst(BOOL registering) {
  rowCalls.push_back(std::string("first ") + (registering ? "register" : "unregister"));
  return rowResult;
}
// A call to this function would leave "skipped" in rowCalls and so break the exact comparisons
// below.
HRESULT UpdateSkipped(BOOL) {
  rowCalls.push_back("skipped");
  return S_OK;
}
HRESULT UpdateLast(BOOL registering) {
  rowCalls.push_back(std::string("last ") + (registering ? "register" : "unregister"));
  return S_OK;
}
// A row whose description is not null is passed over. A null answer, as from NotDescribed, and a
// row without such a function both count as not described.
const char* Described() { return "registered elsewhere"; }
const char* NotDescribed() { return nullptr; }
const CategoryMapEntry* Categories() { return kMap; }
void NoInitTerm(BOOL) {}

// Three rows for the three cases of the description: a function that answers null, one that
// answers a text, and none. The last row also has no category function.
ObjectMapEntry ownTable[] = {
    {&kClass, UpdateFirst, nullptr, nullptr, nullptr, NotDescribed, Categories, NoInitTerm},
    {&kClass, UpdateSkipped, nullptr, nullptr, nullptr, Described, Categories, NoInitTerm},
    {&kClass, UpdateLast, nullptr, nullptr, nullptr, nullptr, nullptr, NoInitTerm},
    EndOfClassTable(),
};

// The size is the parameter because the category step depends on it. The table is global, so the
// pointer stays good in the returned copy.
ModuleState OwnRecord(DWORD size) {
  ModuleState state = {};
  state.size = size;
  state.objectMap = ownTable;
  return state;
}

class ClassTableWalks : public ClassCategories {
 protected:
  void SetUp() override {
    ClassCategories::SetUp();
    // The base fixture knows nothing of these globals, so they are put back here.
    rowCalls.clear();
    rowResult = S_OK;
  }
};

TEST_F(ClassTableWalks, RowsInOrderDescribedRowsPassedOverCategoriesAfterEachRow) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    ModuleState state = OwnRecord(kModuleStateSize);
    EXPECT_HR(RegisterClassTable(&state, kClassesOnly), S_OK);
    EXPECT_EQ(rowCalls, (std::vector<std::string>{"first register", "last register"}));
    // Three lines for the three entries of kMap; the passed-over row uses the same map and would
    // have doubled them.
    EXPECT_EQ(log.calls.size(), 3u) << "the first row's map; the last row has none";
    rowCalls.clear();
    log.calls.clear();
    EXPECT_HR(UnregisterClassTable(&state, kClassesOnly), S_OK);
    EXPECT_EQ(rowCalls, (std::vector<std::string>{"first unregister", "last unregister"}));
    EXPECT_EQ(log.calls.size(), 3u);
  });
}

TEST_F(ClassTableWalks, ARecordOfAnotherLayoutTakesNoCategoryStep) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    // Any size but the expected one would do as another layout; here it is four bytes short.
    ModuleState state = OwnRecord(kModuleStateSize - 4);
    EXPECT_HR(RegisterClassTable(&state, kClassesOnly), S_OK);
    EXPECT_HR(UnregisterClassTable(&state, kClassesOnly), S_OK);
    // Two rows in each of two walks: the rows themselves are still called.
    EXPECT_EQ(rowCalls.size(), 4u);
    EXPECT_EQ(log.created, 0);
  });
}

TEST_F(ClassTableWalks, ARowThatFailsStopsRegistrationButNotRemoval) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    ModuleState state = OwnRecord(kModuleStateSize);
    rowResult = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    // The type library is asked for here, so that the test also covers the step after the rows: a
    // failed row must keep the walk from reaching it.
    EXPECT_HR(RegisterClassTable(&state, kWithTypeLibrary), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(rowCalls, (std::vector<std::string>{"first register"}));
    EXPECT_EQ(log.created, 0) << "neither its categories nor the type library";
    rowCalls.clear();
    // rowResult still holds the error, so the first row fails again; removal goes on to the last
    // row and reports success.
    EXPECT_HR(UnregisterClassTable(&state, kClassesOnly), S_OK);
    EXPECT_EQ(rowCalls, (std::vector<std::string>{"first unregister", "last unregister"}));
  });
}

TEST_F(ClassTableWalks, ACategoryThatFailsStopsRegistration) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    ModuleState state = OwnRecord(kModuleStateSize);
    // The first row's own function succeeds and the failure comes from its first category. The
    // error is passed on, and the last row is not reached.
    log.failCall = 1;
    EXPECT_HR(RegisterClassTable(&state, kClassesOnly), E_FAIL);
    EXPECT_EQ(rowCalls, (std::vector<std::string>{"first register"}));
  });
}

TEST_F(ClassTableWalks, AnEmptyTableRegistersNothing) {
  NeedsLayerHooks("a category manager of its own in place of the system's", [&](auto) {
    // The end marker is the first entry, so both walks stop at once with success.
    ObjectMapEntry empty[] = {EndOfClassTable()};
    ModuleState state = {};
    state.size = kModuleStateSize;
    state.objectMap = empty;
    EXPECT_HR(RegisterClassTable(&state, kClassesOnly), S_OK);
    EXPECT_HR(UnregisterClassTable(&state, kClassesOnly), S_OK);
  });
}

}  // namespace
