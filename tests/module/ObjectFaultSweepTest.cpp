// Every allocation (and for class objects every platform call) of class objects, instances and
// type-information dispatch failing in turn: a failure is reported with the out pointer null, and nothing is left behind.
#include <gtest/gtest.h>

#include <cstring>

#include "about/ZAVExtension.h"
#include "module/ClassFactory.h"
#include "module/ClassInstance.h"
#include "module/ModuleState.h"
#include "module/OleAut.h"
#include "support/FaultSweep.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/TypeLibRegistration.h"

namespace {

bool IsAllocation(const std::string& name) {
  return name == "operator new" || name == "SysAllocStringLen" || name == "LoadTypeLib" || name == "GetTypeAttr" ||
         name == "GetFuncDesc" || name == "GetLibAttr";
}

// Runs and frees the termination nodes added since `mark`, as detach would, so that a sweep run
// leaves the module as it found it.
void RunTermNodesSince(TermFunctionNode* mark) {
  while (activeModule->termList != mark) {
    TermFunctionNode* node = activeModule->termList;
    activeModule->termList = node->next;
    node->function(node->argument);
    delete node;
  }
}

// A failed step answers E_OUTOFMEMORY for an allocation and leaves its out pointer null.
void ExpectCleanFailure(HRESULT hr, void* out, const FaultRun& run, const char* step) {
  if (SUCCEEDED(hr)) return;
  EXPECT_EQ(out, nullptr) << step << ", opportunity " << run.n << " (" << run.failed << ")";
  if (IsAllocation(run.failed)) EXPECT_HR(hr, E_OUTOFMEMORY) << step << ", " << run.failed << std::hex << " " << hr;
}

struct Outer : IUnknown {
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

TEST(FaultSweep, ClassObjectAndInstancesFailCleanly) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    LoadedLibrary library;
    Outer outer;
    HRESULT results[3];
    void* outs[3];
    int runs = SweepFaults(
        [&] {
          for (void*& out : outs) out = reinterpret_cast<void*>(1);
          results[0] = CreateClassFactory(CreateZAVExtension, IID_IClassFactory, &outs[0]);
          results[1] = results[2] = E_ABORT;
          if (FAILED(results[0])) return;
          IClassFactory* factory = static_cast<IClassFactory*>(outs[0]);
          results[1] = factory->CreateInstance(nullptr, IID_IShellPropSheetExt, &outs[1]);
          results[2] = factory->CreateInstance(&outer, IID_IUnknown, &outs[2]);
          for (int i = 1; i < 3; ++i) {
            if (SUCCEEDED(results[i])) static_cast<IUnknown*>(outs[i])->Release();
          }
          factory->Release();
        },
        [&](const FaultRun& run) {
          const char* steps[] = {"class object", "standalone instance", "aggregated instance"};
          for (int i = 0; i < 3; ++i) {
            if (results[i] != E_ABORT) ExpectCleanFailure(results[i], outs[i], run, steps[i]);
          }
          if (run.clean()) {
            for (HRESULT hr : results) EXPECT_HR(hr, S_OK);
          }
          EXPECT_EQ(ReadLockCount(activeModule), 0) << "opportunity " << run.n;
        });
    EXPECT_GT(runs, 3);
  });
}

TEST(FaultSweep, DispatchFailsCleanlyAndOnlyTheNameTableMayBeLost) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    LoadedLibrary library;
    RegisteredTypeLib registration;
    void* out = nullptr;
    ASSERT_HR(CreateZAVExtension(nullptr, IID_IDispatch, &out), S_OK);
    IDispatch* dispatch = static_cast<IDispatch*>(out);
    // The first use binds oleaut32 for the life of the library load: done once before the sweep.
    ITypeInfo* info = nullptr;
    ASSERT_HR(dispatch->GetTypeInfo(0, 0x0409, &info), S_OK);
    info->Release();
    RunTermNodesSince(nullptr);

    HRESULT loaded = S_OK;
    HRESULT named = S_OK;
    DISPID id = 0;
    int runs = SweepAllocationFaults(
        [&] {
          info = reinterpret_cast<ITypeInfo*>(1);
          id = 0;
          loaded = dispatch->GetTypeInfo(0, 0x0409, &info);
          LPOLESTR names[] = {const_cast<LPOLESTR>(L"getIDsOfNames")};
          named = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id);
          if (SUCCEEDED(loaded)) info->Release();
          // A load whose termination node could not be added is released here instead.
          RunTermNodesSince(nullptr);
          ReleaseTypeInfoCache(&ZAVExtension::typeInfo);
        },
        [&](const FaultRun& run) {
          ExpectCleanFailure(loaded, info, run, "GetTypeInfo");
          if (SUCCEEDED(named)) EXPECT_EQ(id, 0x60010002) << "opportunity " << run.n << " (" << run.failed << ")";
          if (run.clean()) {
            EXPECT_HR(loaded, S_OK);
            EXPECT_HR(named, S_OK);
          }
        });
    EXPECT_GT(runs, 10) << "the load, the name table and the lookup all allocate";
    dispatch->Release();
  });
}

}  // namespace
