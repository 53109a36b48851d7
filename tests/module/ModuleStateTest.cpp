// The module record: start and stop, the termination list, and the class-object cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "module/ModuleState.h"
#include "platform/testhooks.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"

namespace {

// Drives InitModule, GetModuleClassObject, AddTermFunction and TermModule on a module record of
// its own, with a class table filled in for each test. The rows' callbacks, the termination
// functions and CountedObject append to one events list, so a test can compare the order of what
// happened. creatorResult decides whether the class object's creator succeeds, and SetUp resets
// this shared state before it calls InitModule. The last test asks the real library's exports
// instead.
const CLSID kTestClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const CLSID kOtherClass = {0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

std::vector<std::string> events;

// The argument is a string literal passed as void*; the list stores a copy, and nothing writes
// through the pointer.
void Record(void* argument) { events.push_back(static_cast<const char*>(argument)); }
void RecordInitTerm(BOOL starting) { events.push_back(starting ? "init" : "term"); }

// A class object that only answers IUnknown and counts its references.
struct CountedObject : IUnknown {
  // Starts at 0 because the object is global and its first reference comes from QueryInterface,
  // not from construction.
  LONG refs = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The drop to 0 is logged and nothing is deleted, as the next test uses the same object again.
    if (--refs == 0) events.push_back("released");
    return refs;
  }
};

CountedObject theObject;
int creatorCalls = 0;
HRESULT creatorResult = S_OK;

HRESULT CreateCounted(InstanceCreatorFunction, REFIID iid, void** out) {
  // Counted before the failure check, so failed attempts count too. On failure out stays
  // untouched, so the null a test then sees comes from GetModuleClassObject.
  ++creatorCalls;
  if (FAILED(creatorResult)) return creatorResult;
  return theObject.QueryInterface(iid, out);
}

class ModuleStateTest : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    theObject.refs = 0;
    creatorCalls = 0;
    creatorResult = S_OK;
    table_[0] = {&kTestClass, nullptr, CreateCounted, nullptr, nullptr, nullptr, nullptr, RecordInitTerm};
    table_[1] = {&kOtherClass, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RecordInitTerm};
    // InitModule gets no row count, so this zeroed row marks the end of the table.
    table_[2] = {};
    InitModule(&state_, table_, GetModuleHandleA(nullptr));
  }
  void TearDown() override {
    // A test that called Terminate must not have its module ended a second time.
    if (!terminated_) TermModule(&state_);
  }
  void Terminate() {
    TermModule(&state_);
    terminated_ = true;
  }

  ModuleState state_{};
  ObjectMapEntry table_[3];
  bool terminated_ = false;
};

TEST_F(ModuleStateTest, InitCallsEveryRowAndStartsUnlocked) {
  EXPECT_EQ(events, (std::vector<std::string>{"init", "init"}));
  EXPECT_EQ(state_.lockCount, 0);
  EXPECT_EQ(state_.instance, state_.typeLibInstance);
  EXPECT_EQ(state_.termList, nullptr);
}

TEST_F(ModuleStateTest, TerminationRunsNewestFirstAndTwiceWhenAddedTwice) {
  // Distinct labels and one repeated, so that no other order reads the same.
  ASSERT_HR(AddTermFunction(&state_, Record, const_cast<char*>("first")), S_OK);
  ASSERT_HR(AddTermFunction(&state_, Record, const_cast<char*>("second")), S_OK);
  ASSERT_HR(AddTermFunction(&state_, Record, const_cast<char*>("third")), S_OK);
  ASSERT_HR(AddTermFunction(&state_, Record, const_cast<char*>("second")), S_OK);
  // Drops the two init entries written during SetUp.
  events.clear();
  Terminate();
  // Both rows end before the list runs. Added as first, second, third, second, the functions run
  // as second, third, second, first.
  EXPECT_EQ(events, (std::vector<std::string>{"term", "term", "second", "third", "second", "first"}));
}

TEST_F(ModuleStateTest, TerminationReleasesTheCachedClassObjectBeforeTheRowEnds) {
  void* out = nullptr;
  ASSERT_HR(GetModuleClassObject(&state_, kTestClass, IID_IUnknown, &out), S_OK);
  // Leaves the row's own reference as the last one, so the count goes from 1 to 0 during Terminate
  // and the release is logged there.
  static_cast<IUnknown*>(out)->Release();
  events.clear();
  Terminate();
  EXPECT_EQ(events, (std::vector<std::string>{"released", "term", "term"}));
  EXPECT_EQ(table_[0].classObject, nullptr);
}

TEST_F(ModuleStateTest, ClassObjectIsCreatedOnceAndCached) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_HR(GetModuleClassObject(&state_, kTestClass, IID_IUnknown, &first), S_OK);
  ASSERT_HR(GetModuleClassObject(&state_, kTestClass, IID_IUnknown, &second), S_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(creatorCalls, 1);
  EXPECT_EQ(theObject.refs, 3);  // the row's own and the caller's two
  // The two releases bring refs from 3 to 1; TermModule in TearDown drops the row's reference.
  theObject.Release();
  theObject.Release();
}

TEST_F(ModuleStateTest, UnsupportedInterfaceIsNoInterfaceAndTheObjectStaysCached) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(GetModuleClassObject(&state_, kTestClass, IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(table_[0].classObject, static_cast<IUnknown*>(&theObject));
  // The creator succeeded and the row kept the object; the query for IDispatch is what failed, so
  // the row's reference is the one left.
  EXPECT_EQ(theObject.refs, 1);
}

TEST_F(ModuleStateTest, CreatorFailureIsReturnedAndRetriedNextTime) {
  creatorResult = E_OUTOFMEMORY;
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(GetModuleClassObject(&state_, kTestClass, IID_IUnknown, &out), E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
  creatorResult = S_OK;
  ASSERT_HR(GetModuleClassObject(&state_, kTestClass, IID_IUnknown, &out), S_OK);
  // One failed call and one good one: the failure was not cached.
  EXPECT_EQ(creatorCalls, 2);
  static_cast<IUnknown*>(out)->Release();
}

TEST_F(ModuleStateTest, RowWithoutCreatorAndUnknownClassAreNotAvailable) {
  // The first class has a row without a creator, the second has no row in this table.
  for (const CLSID* clsid : {&kOtherClass, &CLSID_ZAVExtension}) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_HR(GetModuleClassObject(&state_, *clsid, IID_IUnknown, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(ModuleStateTest, NullOutPointerIsEPointerAndCreatesNothing) {
  EXPECT_HR(GetModuleClassObject(&state_, kTestClass, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(creatorCalls, 0);
}

TEST_F(ModuleStateTest, FailedTermNodeAllocationLeavesTheListUnchanged) {
  NeedsLayerHooks("its failing allocations", [&](auto) {
    testhooks::FailAllocation(1);
    EXPECT_HR(AddTermFunction(&state_, Record, const_cast<char*>("lost")), E_OUTOFMEMORY);
    testhooks::ClearFaults();
    // The failed node never reached the list, so TearDown has no termination function to run.
    EXPECT_EQ(state_.termList, nullptr);
  });
}

// The exports of the real module.
TEST(DllExports, AnswerForTheLoadedLibrary) {
  LoadedLibrary library;
  auto canUnloadNow = library.Export<LPFNCANUNLOADNOW>("DllCanUnloadNow");
  auto getClassObject = library.Export<LPFNGETCLASSOBJECT>("DllGetClassObject");
  ASSERT_NE(canUnloadNow, nullptr);
  ASSERT_NE(getClassObject, nullptr);
  EXPECT_HR(canUnloadNow(), S_OK);
  // The null pointer is refused before the class matters: the library does not offer this class,
  // yet the answer is E_POINTER.
  EXPECT_HR(getClassObject(kOtherClass, IID_IClassFactory, nullptr), E_POINTER);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(getClassObject(kOtherClass, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
