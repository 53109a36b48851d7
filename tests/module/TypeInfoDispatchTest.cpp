// IDispatch of IZAVExtension, served from the registered type library ZAVABOUTLib 1.0.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "about/ZAVExtension.h"
#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "module/ModuleState.h"
#include "platform/testhooks.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/TypeLibRegistration.h"

namespace {

int TermNodes() {
  int count = 0;
  for (TermFunctionNode* node = activeModule->termList; node; node = node->next) ++count;
  return count;
}

class TypeInfoDispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    void* out = nullptr;
    ASSERT_HR(DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out), S_OK);
    IClassFactory* factory = static_cast<IClassFactory*>(out);
    ASSERT_HR(factory->CreateInstance(nullptr, IID_IDispatch, &out), S_OK);
    factory->Release();
    dispatch_ = static_cast<IDispatch*>(out);
  }
  void TearDown() override {
    if (dispatch_) dispatch_->Release();
  }
  HRESULT IdOf(const OLECHAR* name, DISPID* id, LCID lcid = 0x0409) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    return dispatch_->GetIDsOfNames(IID_NULL, names, 1, lcid, id);
  }

  LoadedLibrary library_;
  IDispatch* dispatch_ = nullptr;
};

TEST_F(TypeInfoDispatchTest, TypeInfoCountIsOne) {
  UINT count = 0;
  EXPECT_HR(dispatch_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_HR(dispatch_->GetTypeInfoCount(nullptr), E_POINTER);
  EXPECT_HR(dispatch_->GetTypeInfo(0, 0x0409, nullptr), E_POINTER);
}

TEST_F(TypeInfoDispatchTest, UnregisteredLibraryFailsEveryCallAndEachAttemptAddsATermNode) {
  int nodes = TermNodes();
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_HR(dispatch_->GetTypeInfo(0, 0x0409, &info), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(TermNodes(), nodes + 1);

  DISPID id = 7;
  EXPECT_HR(IdOf(L"Invoke", &id), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(id, 7) << "nothing written";
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_HR(dispatch_->Invoke(0x60000001, IID_NULL, 0x0409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(TermNodes(), nodes + 3);

  RegisteredTypeLib registration;
  ASSERT_HR(dispatch_->GetTypeInfo(0, 0x0409, &info), S_OK) << "the next call loads after registration";
  ASSERT_NE(info, nullptr);
  info->Release();
  EXPECT_EQ(TermNodes(), nodes + 4);
  ASSERT_HR(dispatch_->GetTypeInfo(0, 0x0409, &info), S_OK);
  info->Release();
  EXPECT_EQ(TermNodes(), nodes + 4) << "a loaded cache adds no node";
}

TEST_F(TypeInfoDispatchTest, EveryIndexGivesTheDualInterface) {
  RegisteredTypeLib registration;
  ITypeInfo* first = nullptr;
  ITypeInfo* fifth = nullptr;
  ASSERT_HR(dispatch_->GetTypeInfo(0, 0x0409, &first), S_OK);
  ASSERT_HR(dispatch_->GetTypeInfo(5, 0x0409, &fifth), S_OK);
  EXPECT_EQ(first, fifth);
  TYPEATTR* attributes = nullptr;
  ASSERT_HR(first->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_IZAVExtension));
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attributes->cFuncs, 7) << "the members of IUnknown and IDispatch";
  EXPECT_EQ(attributes->cbSizeVft, 7 * sizeof(void*));
  EXPECT_EQ(attributes->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE), TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
  first->ReleaseTypeAttr(attributes);
  first->Release();
  fifth->Release();
}

// The members of a dual interface over IDispatch, with the identifiers that stdole2 gives them.
struct Member {
  const OLECHAR* name;
  const OLECHAR* otherCase;
  DISPID id;
};
const Member kMembers[] = {
    {L"QueryInterface", L"queryinterface", 0x60000000}, {L"AddRef", L"ADDREF", 0x60000001},
    {L"Release", L"rElEaSe", 0x60000002},               {L"GetTypeInfoCount", L"gettypeinfocount", 0x60010000},
    {L"GetTypeInfo", L"GETTYPEINFO", 0x60010001},       {L"GetIDsOfNames", L"getidsofnames", 0x60010002},
    {L"Invoke", L"invoke", 0x60010003},
};

TEST_F(TypeInfoDispatchTest, NamesInAnyCaseGiveTheSameDispid) {
  RegisteredTypeLib registration;
  for (const Member& member : kMembers) {
    SCOPED_TRACE(testing::Message() << "member " << member.id);
    DISPID exact = 0;
    DISPID other = 0;
    EXPECT_HR(IdOf(member.name, &exact), S_OK);
    EXPECT_HR(IdOf(member.otherCase, &other), S_OK);
    EXPECT_EQ(exact, member.id) << std::hex << exact;
    EXPECT_EQ(other, member.id) << std::hex << other;
  }
}

TEST_F(TypeInfoDispatchTest, UnknownNameIsTheTypeInformationsFailure) {
  RegisteredTypeLib registration;
  DISPID id = 7;
  EXPECT_HR(IdOf(L"ShowAbout", &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // The type information resolves the whole request once a name misses the table.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetTypeInfo"), const_cast<LPOLESTR>(L"lcid")};
  DISPID ids[2] = {7, 7};
  EXPECT_HR(dispatch_->GetIDsOfNames(IID_NULL, names, 2, 0x0409, ids), S_OK);
  EXPECT_EQ(ids[0], 0x60010001);
  EXPECT_EQ(ids[1], 1) << "the position of the parameter";
}

TEST_F(TypeInfoDispatchTest, NameCountOfZeroWritesNothing) {
  RegisteredTypeLib registration;
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Invoke")};
  DISPID id = 7;
  EXPECT_HR(dispatch_->GetIDsOfNames(IID_NULL, names, 0, 0x0409, &id), S_OK);
  EXPECT_EQ(id, 7);
  // With no names to look up, null arrays are no error either.
  EXPECT_HR(dispatch_->GetIDsOfNames(IID_NULL, nullptr, 0, 0x0409, nullptr), S_OK);
  EXPECT_HR(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0x0409, nullptr), E_POINTER);
  EXPECT_HR(dispatch_->GetIDsOfNames(IID_NULL, nullptr, 1, 0x0409, &id), E_POINTER);
  EXPECT_EQ(id, 7);
}

// Many threads dispatch at once on objects of their own: the type information is loaded once and
// every thread sees it with its complete name table.
TEST_F(TypeInfoDispatchTest, ConcurrencyFirstUseLoadsOnce) {
  RegisteredTypeLib registration;
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<ITypeInfo*> seen(kThreads, nullptr);
  std::vector<DISPID> ids(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      void* out = nullptr;
      if (FAILED(CreateZAVExtension(nullptr, IID_IDispatch, &out))) return;
      IDispatch* dispatch = static_cast<IDispatch*>(out);
      while (!go.load()) std::this_thread::yield();
      LPOLESTR names[] = {const_cast<LPOLESTR>(t % 2 ? L"Invoke" : L"invoke")};
      dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &ids[t]);
      dispatch->GetTypeInfo(0, 0x0409, &seen[t]);
      dispatch->Release();
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(ids[t], 0x60010003) << "thread " << t;
    EXPECT_NE(seen[t], nullptr) << "thread " << t;
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    if (seen[t]) seen[t]->Release();
  }
}

// Two apartments' first calls at once, in a known order: the first holds the module lock while
// the second arrives at it, so the second finds the type information loaded once it gets in, and
// answers from the name table with S_OK like the first.
TEST_F(TypeInfoDispatchTest, ConcurrencyACallThatWaitedForTheLoadAnswersAsTheLoader) {
  NeedsLayerHooks("its hold of a critical section until another thread waits", [&](auto) {
    RegisteredTypeLib registration;
    int nodes = TermNodes();
    testhooks::HoldCriticalSectionUntilAnotherThreadWaits(&activeModule->moduleLock);
    HRESULT results[2] = {E_FAIL, E_FAIL};
    DISPID ids[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&, t] {
        void* out = nullptr;
        if (FAILED(CreateZAVExtension(nullptr, IID_IDispatch, &out))) return;
        IDispatch* dispatch = static_cast<IDispatch*>(out);
        LPOLESTR names[] = {const_cast<LPOLESTR>(L"Invoke")};
        results[t] = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &ids[t]);
        dispatch->Release();
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(testhooks::HeldCriticalSectionWasContended()) << "the second call never reached the lock";
    for (int t = 0; t < 2; ++t) {
      EXPECT_HR(results[t], S_OK) << "thread " << t;
      EXPECT_EQ(ids[t], 0x60010003) << "thread " << t;
    }
    EXPECT_EQ(TermNodes(), nodes + 2) << "both calls got past the first look";
  });
}

TEST_F(TypeInfoDispatchTest, InvokeIsTheTypeInformations) {
  RegisteredTypeLib registration;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // The IDispatch members of a dual interface are restricted: not callable through Invoke.
  for (DISPID id : {0x60000001, 0x60010000, 0x4242}) {
    EXPECT_HR(dispatch_->Invoke(id, IID_NULL, 0x0409, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND)
        << std::hex << id;
  }
  EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST_F(TypeInfoDispatchTest, FirstCallsLocaleDecidesTheLoad) {
  TypeLibUnderLocale registration(0x0407);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_HR(dispatch_->GetTypeInfo(0, 0x0409, &info), TYPE_E_LIBNOTREGISTERED) << "no library for 0x0409";
  ASSERT_HR(dispatch_->GetTypeInfo(0, 0x0407, &info), S_OK);
  ITypeInfo* later = nullptr;
  ASSERT_HR(dispatch_->GetTypeInfo(0, 0x0409, &later), S_OK) << "the cached type information";
  EXPECT_EQ(later, info);
  DISPID id = 0;
  EXPECT_HR(IdOf(L"Invoke", &id, 0x040C), S_OK);
  EXPECT_EQ(id, 0x60010003);
  later->Release();
  info->Release();
}

TEST_F(TypeInfoDispatchTest, AggregatedInstanceDispatchesAlike) {
  RegisteredTypeLib registration;
  struct Outer : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
  } outer;
  void* out = nullptr;
  ASSERT_HR(DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out), S_OK);
  IClassFactory* factory = static_cast<IClassFactory*>(out);
  ASSERT_HR(factory->CreateInstance(&outer, IID_IUnknown, &out), S_OK);
  factory->Release();
  IUnknown* shell = static_cast<IUnknown*>(out);
  ASSERT_HR(shell->QueryInterface(IID_IDispatch, &out), S_OK);
  IDispatch* dispatch = static_cast<IDispatch*>(out);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"AddRef")};
  DISPID id = 0;
  EXPECT_HR(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), S_OK);
  EXPECT_EQ(id, 0x60000001);
  dispatch->Release();
  shell->Release();
}

// An ITypeInfo that writes down the calls it gets; it stands in the cache's slot for the loaded
// type information, whose name table stays, while a test runs.
class RecordingTypeInfo : public ITypeInfo {
 public:
  struct InvokeCall {
    PVOID instance;
    MEMBERID id;
    WORD flags;
    DISPPARAMS* parameters;
    VARIANT* result;
    EXCEPINFO* exception;
    UINT* argumentError;
  };
  static constexpr HRESULT kInvokeResult = 0x00041234;  // a success code that nothing else gives
  static constexpr DISPID kWritten = 0x777;             // slot i receives kWritten + i

  HRESULT idsResult = S_OK;
  int idsCalls = 0;
  std::vector<InvokeCall> invokes;

  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeAttr(TYPEATTR**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFuncDesc(UINT, FUNCDESC**) override { return E_NOTIMPL; }
  STDMETHODIMP GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(LPOLESTR*, UINT count, MEMBERID* ids) override {
    ++idsCalls;
    for (UINT i = 0; i < count; ++i) ids[i] = kWritten + static_cast<DISPID>(i);
    return idsResult;
  }
  STDMETHODIMP Invoke(PVOID instance, MEMBERID id, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override {
    invokes.push_back({instance, id, flags, parameters, result, exception, argumentError});
    return kInvokeResult;
  }
  STDMETHODIMP GetDocumentation(MEMBERID, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR*) override {}
  STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC*) override {}
#ifdef _WIN32
  STDMETHODIMP GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  STDMETHODIMP GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
  STDMETHODIMP GetNames(MEMBERID, BSTR*, UINT, UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP_(void) ReleaseVarDesc(VARDESC*) override {}
#endif
};

// The loaded cache with the recorder in its type-information slot; the loaded one comes back
// when the test ends.
class TypeInfoDispatchToRecorder : public TypeInfoDispatchTest {
 protected:
  void SetUp() override {
    TypeInfoDispatchTest::SetUp();
    ITypeInfo* info = nullptr;
    ASSERT_HR(dispatch_->GetTypeInfo(0, 0x0409, &info), S_OK);
    info->Release();
    ASSERT_NE(ZAVExtension::typeInfo.names, nullptr) << "the name table is built";
    loaded_ = ZAVExtension::typeInfo.typeInfo;
    ZAVExtension::typeInfo.typeInfo = &recorder_;
  }
  void TearDown() override {
    if (loaded_) ZAVExtension::typeInfo.typeInfo = loaded_;
    TypeInfoDispatchTest::TearDown();
  }

  RegisteredTypeLib registration_;
  RecordingTypeInfo recorder_;
  ITypeInfo* loaded_ = nullptr;
};

// The interface Invoke was called on is the instance; riid and lcid stay behind.
TEST_F(TypeInfoDispatchToRecorder, InvokePassesItsArgumentsToTheTypeInformationInOrder) {
  DISPPARAMS parameters = {nullptr, nullptr, 0, 0};
  VARIANT result;
  EXCEPINFO exception = {};
  UINT argumentError = 0;
  EXPECT_EQ(dispatch_->Invoke(0x4321, IID_IDispatch, 0x0407, DISPATCH_PROPERTYGET, &parameters, &result, &exception,
                              &argumentError),
            RecordingTypeInfo::kInvokeResult);
  ASSERT_EQ(recorder_.invokes.size(), 1u);
  const RecordingTypeInfo::InvokeCall& call = recorder_.invokes[0];
  EXPECT_EQ(call.instance, static_cast<PVOID>(dispatch_));
  EXPECT_EQ(call.id, 0x4321);
  EXPECT_EQ(call.flags, DISPATCH_PROPERTYGET);
  EXPECT_EQ(call.parameters, &parameters);
  EXPECT_EQ(call.result, &result);
  EXPECT_EQ(call.exception, &exception);
  EXPECT_EQ(call.argumentError, &argumentError);
}

// Exact-case names come from the name table without a call; any other name has the type
// information resolve the whole request, and its failure ends the request at once.
TEST_F(TypeInfoDispatchToRecorder, NameTableAnswersExactCaseAndAFailingLookupEndsTheRequest) {
  const DISPID k = RecordingTypeInfo::kWritten;
  const struct {
    const char* what;
    std::vector<const OLECHAR*> names;
    HRESULT lookup;
    HRESULT hr;
    std::vector<DISPID> ids;
    int calls;
  } cases[] = {
      {"exact case", {L"Invoke"}, S_OK, S_OK, {0x60010003}, 0},
      {"exact case, two names", {L"AddRef", L"Invoke"}, S_OK, S_OK, {0x60000001, 0x60010003}, 0},
      {"the table's first name", {L"QueryInterface"}, S_OK, S_OK, {0x60000000}, 0},
      {"other case", {L"invoke"}, S_OK, S_OK, {k}, 1},
      {"a failing lookup, then a name of the table", {L"Unknown", L"Invoke"}, DISP_E_UNKNOWNNAME, DISP_E_UNKNOWNNAME,
       {k, k + 1}, 1},
  };
  for (const auto& c : cases) {
    recorder_.idsCalls = 0;
    recorder_.idsResult = c.lookup;
    std::vector<LPOLESTR> names;
    for (const OLECHAR* name : c.names) names.push_back(const_cast<LPOLESTR>(name));
    std::vector<DISPID> ids(names.size(), 7);
    EXPECT_HR(dispatch_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0x0409, ids.data()),
              c.hr)
        << c.what;
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(recorder_.idsCalls, c.calls) << c.what;
  }
}

// The type's attributes cannot be had while the name table is built (E_OUTOFMEMORY): there is no
// table, and the type information answers every name. Its own ctest entry runs it first in its
// process, on the cache as the library starts it.
TEST(TypeInfoDispatchFirstLoad, NoAttributesMeansNoNameTableAndTheTypeInformationAnswers) {
  NeedsLayerHooks("its failing calls", [&](auto) {
    LoadedLibrary library;
    RegisteredTypeLib registration;
    void* out = nullptr;
    ASSERT_HR(CreateZAVExtension(nullptr, IID_IDispatch, &out), S_OK);
    IDispatch* dispatch = static_cast<IDispatch*>(out);
    testhooks::FailCall("GetTypeAttr", 1);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Invoke")};
    DISPID id = 0;
    EXPECT_HR(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), S_OK);
    EXPECT_STREQ(testhooks::LastFailedOpportunity(), "GetTypeAttr");
    testhooks::ClearFaults();
    EXPECT_EQ(id, 0x60010003);
    EXPECT_EQ(ZAVExtension::typeInfo.names, nullptr);
    EXPECT_EQ(ZAVExtension::typeInfo.nameCount, 0);
    for (const Member& member : kMembers) {
      SCOPED_TRACE(testing::Message() << "member " << member.id);
      names[0] = const_cast<LPOLESTR>(member.name);
      EXPECT_HR(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), S_OK);
      EXPECT_EQ(id, member.id) << std::hex << id;
    }
    dispatch->Release();
  });
}

// At detach every node runs: the first releases the cache, the others find nothing to do.
TEST(TypeInfoDispatchDetach, TermNodesReleaseTheCacheOnceAndTheRestAreHarmless) {
  testhooks::Counters before = {};
  if constexpr (testhooks::kPlatformHooks) before = testhooks::ReadCounters();
  {
    LoadedLibrary library;
    void* out = nullptr;
    ASSERT_HR(CreateZAVExtension(nullptr, IID_IDispatch, &out), S_OK);
    IDispatch* dispatch = static_cast<IDispatch*>(out);
    ITypeInfo* info = nullptr;
    EXPECT_HR(dispatch->GetTypeInfo(0, 0x0409, &info), TYPE_E_LIBNOTREGISTERED);
    EXPECT_HR(dispatch->GetTypeInfo(0, 0x0409, &info), TYPE_E_LIBNOTREGISTERED);
    RegisteredTypeLib registration;
    ASSERT_HR(dispatch->GetTypeInfo(0, 0x0409, &info), S_OK);
    info->Release();
    dispatch->Release();
    EXPECT_EQ(TermNodes(), 3);
    EXPECT_NE(ZAVExtension::typeInfo.names, nullptr);
  }
  EXPECT_EQ(ZAVExtension::typeInfo.typeInfo, nullptr);
  EXPECT_EQ(ZAVExtension::typeInfo.names, nullptr);
  EXPECT_EQ(ZAVExtension::typeInfo.nameCount, 0);
  if constexpr (testhooks::kPlatformHooks) {
    testhooks::Counters after = testhooks::ReadCounters();
    EXPECT_EQ(after.bstrs, before.bstrs) << "the names are freed";
    EXPECT_EQ(after.heapBlocks, before.heapBlocks) << "the nodes, the table and the type library are freed";
    EXPECT_EQ(after.loadedModules, before.loadedModules + 1) << "oleaut32 stays loaded for the process";
  }
}

}  // namespace
