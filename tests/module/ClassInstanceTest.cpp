// Instances of ZAVExtension made by its class object: standing alone, and inside an aggregate
// whose outer object is written here.
#include <gtest/gtest.h>

#include "about/ZAVExtension.h"
#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "module/ModuleState.h"
#include "support/HResult.h"
#include "support/LoadedLibrary.h"

namespace {

// Checks the objects that the ZAVExtension class object creates, first alone and then inside an
// aggregate. SetUp takes the class object and gives back its lock, so the lock count starts at 0
// and then reflects the instances. A standalone object keeps one reference count for its
// interfaces. In an aggregate the shell, which is the pointer CreateInstance returns, counts for
// itself, while the contained interfaces send their reference counting to OuterObject. A test has
// to release the inner pointer before its OuterObject goes out of scope.
const IID kUnlistedInterface = {0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34}};

class ClassInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    void* out = nullptr;
    ASSERT_HR(DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out), S_OK);
    factory_ = static_cast<IClassFactory*>(out);
    factory_->LockServer(FALSE);  // measure the instances alone, not the caller's hold on the factory
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when the assertion in SetUp failed, and then there is no
    // factory to release.
    if (!factory_) return;
    // Takes back the lock given up in SetUp, so that the Release after it brings the lock count
    // from 1 to 0 and not from 0 to -1.
    factory_->LockServer(TRUE);
    factory_->Release();
  }
  static LONG LockCount() { return ReadLockCount(activeModule); }
  // The result carries a reference the caller must release. The cast from void* adjusts nothing,
  // so Interface has to be the type iid names or a base at the same address, as IUnknown is for a
  // COM interface.
  template <class Interface>
  static Interface* Query(IUnknown* object, REFIID iid) {
    void* out = nullptr;
    EXPECT_HR(object->QueryInterface(iid, &out), S_OK);
    return static_cast<Interface*>(out);
  }
  // Release returns the count that remains, so the pair reads it without changing it: 5 goes to 6
  // and comes back as 5.
  static ULONG CountOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
  }

  LoadedLibrary library_;
  IClassFactory* factory_ = nullptr;
};

TEST_F(ClassInstanceTest, StandaloneIdentityIsTheFirstInterface) {
  void* out = nullptr;
  ASSERT_HR(factory_->CreateInstance(nullptr, IID_IUnknown, &out), S_OK);
  IUnknown* object = static_cast<IUnknown*>(out);
  EXPECT_EQ(LockCount(), 1) << "an instance holds the library";
  EXPECT_EQ(CountOf(object), 1u);

  IUnknown* extension = Query<IUnknown>(object, IID_IZAVExtension);
  IUnknown* dispatch = Query<IUnknown>(object, IID_IDispatch);
  IShellPropSheetExt* pages = Query<IShellPropSheetExt>(object, IID_IShellPropSheetExt);
  EXPECT_EQ(extension, object);
  EXPECT_EQ(dispatch, object);
  EXPECT_NE(static_cast<void*>(pages), static_cast<void*>(object)) << "the second interface";
  IUnknown* identity = Query<IUnknown>(pages, IID_IUnknown);
  EXPECT_EQ(identity, object) << "IUnknown through the second interface is the first interface";
  // The five are object itself, extension, dispatch, pages and identity. The loop below releases
  // four, so the last Release returns 0.
  EXPECT_EQ(CountOf(object), 5u) << "one count for the object, whichever interface is used";
  for (IUnknown* held : {extension, dispatch, static_cast<IUnknown*>(pages), identity}) held->Release();

  void* none = reinterpret_cast<void*>(1);
  EXPECT_HR(object->QueryInterface(kUnlistedInterface, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_HR(object->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(LockCount(), 0);
}

TEST_F(ClassInstanceTest, UnlistedInterfaceIsNoInterfaceAndLeavesTheLockCount) {
  // IClassFactory belongs to the class object, not to its instances, so asking an instance for it
  // fails like an unknown interface.
  for (const IID* iid : {&kUnlistedInterface, &IID_IClassFactory}) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_HR(factory_->CreateInstance(nullptr, *iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LockCount(), 0);
  }
}

// An outer object that aggregates the extension: it answers IUnknown itself, hands out the
// property-sheet interface of the inner object, and refuses everything else.
class OuterObject : public IUnknown {
 public:
  // Keeps the pointer without an AddRef, since CreateInstance has already counted it; no
  // destructor here releases it.
  HRESULT Aggregate(IClassFactory* factory, REFIID iid) {
    void* out = nullptr;
    HRESULT hr = factory->CreateInstance(this, iid, &out);
    inner = static_cast<IUnknown*>(out);
    return hr;
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    ++queries;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // No AddRef here: the inner object's query already counts the pointer, and that count lands in
    // this object's refs.
    if (IsEqualIID(iid, IID_IShellPropSheetExt) && inner) return inner->QueryInterface(iid, out);
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  // Reaching 0 destroys nothing, because the tests keep this object on the stack.
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }

  IUnknown* inner = nullptr;  // the shell's non-delegating IUnknown
  LONG refs = 1;
  int queries = 0;
};

TEST_F(ClassInstanceTest, AggregationNeedsIUnknown) {
  OuterObject outer;
  for (const IID* iid : {&IID_IZAVExtension, &IID_IShellPropSheetExt, &IID_IDispatch}) {
    void* out = reinterpret_cast<void*>(1);
    // COM lets an aggregating caller ask for IUnknown alone, as it needs the inner object's own
    // IUnknown to control its lifetime.
    EXPECT_HR(factory_->CreateInstance(&outer, *iid, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(LockCount(), 0) << "nothing was created";
  EXPECT_EQ(outer.refs, 1);
}

// The instance creator itself refuses too: a contained interface would outlive its shell.
TEST_F(ClassInstanceTest, AggregatedCreatorHandsOutOnlyTheShell) {
  OuterObject outer;
  void* out = reinterpret_cast<void*>(1);
  // Called without the class object, so the refusal here is the creator's own.
  EXPECT_HR(CreateZAVExtension(&outer, IID_IShellPropSheetExt, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(LockCount(), 0);
}

TEST_F(ClassInstanceTest, AggregatedShellHasItsOwnCountAndHoldsTheLibrary) {
  OuterObject outer;
  ASSERT_HR(outer.Aggregate(factory_, IID_IUnknown), S_OK);
  ASSERT_NE(outer.inner, nullptr);
  EXPECT_NE(outer.inner, static_cast<IUnknown*>(&outer));
  EXPECT_EQ(CountOf(outer.inner), 1u);
  EXPECT_EQ(LockCount(), 1);
  // A counted reference back would form a cycle: outer holds inner, inner holds outer, and neither
  // count could reach 0.
  EXPECT_EQ(outer.refs, 1) << "the shell keeps the outer object without a reference";
  IUnknown* self = Query<IUnknown>(outer.inner, IID_IUnknown);
  EXPECT_EQ(self, outer.inner) << "the non-delegating IUnknown is the shell";
  self->Release();
  EXPECT_HR(outer.inner->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(LockCount(), 0);
}

TEST_F(ClassInstanceTest, ContainedInterfacesDelegateToTheOuterObject) {
  OuterObject outer;
  ASSERT_HR(outer.Aggregate(factory_, IID_IUnknown), S_OK);
  // Through the outer object, as its clients reach the inner interface.
  IShellPropSheetExt* pages = Query<IShellPropSheetExt>(&outer, IID_IShellPropSheetExt);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(outer.refs, 2) << "the contained interface's AddRef went to the outer object";
  EXPECT_EQ(CountOf(outer.inner), 1u) << "and not to the shell";

  IUnknown* identity = Query<IUnknown>(pages, IID_IUnknown);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer)) << "IUnknown comes from the outer object";
  identity->Release();

  LONG before = outer.refs;
  // refs is 2 here, so AddRef returns 3 and Release 2, the outer object's numbers passed back
  // unchanged.
  EXPECT_EQ(pages->AddRef(), static_cast<ULONG>(before + 1));
  EXPECT_EQ(pages->Release(), static_cast<ULONG>(before));
  EXPECT_EQ(CountOf(outer.inner), 1u);

  // The outer object refuses IZAVExtension, but the class lists it: the contained object answers.
  int queries = outer.queries;
  IUnknown* extension = Query<IUnknown>(pages, IID_IZAVExtension);
  EXPECT_EQ(outer.queries, queries + 1) << "the outer object was asked first";
  ASSERT_NE(extension, nullptr);
  EXPECT_NE(extension, static_cast<IUnknown*>(&outer));
  extension->Release();

  void* none = reinterpret_cast<void*>(1);
  EXPECT_HR(pages->QueryInterface(kUnlistedInterface, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  // The contained interface goes first: its Release brings refs from 2 to 1, and the shell's last
  // Release then ends the inner object that pages points into.
  pages->Release();
  EXPECT_EQ(outer.refs, 1);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(LockCount(), 0);
}

TEST_F(ClassInstanceTest, ReplacePageChangesNothing) {
  void* out = nullptr;
  ASSERT_HR(factory_->CreateInstance(nullptr, IID_IShellPropSheetExt, &out), S_OK);
  IShellPropSheetExt* pages = static_cast<IShellPropSheetExt*>(out);
  EXPECT_HR(pages->ReplacePage(0, nullptr, 0), S_OK);
  EXPECT_HR(pages->ReplacePage(7, nullptr, 12345), S_OK);
  EXPECT_EQ(LockCount(), 1);
  // The object was requested by its second interface, so pages holds the one reference and Release
  // returns 0.
  EXPECT_EQ(pages->Release(), 0u);
}

}  // namespace
