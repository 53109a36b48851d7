// GetIDsOfNames of IZAVExtension: a name in the type library's own case is answered from the name
// table; any other spelling costs a call into the type information (the baseline).
#include <benchmark/benchmark.h>

#include "about/ZAVExtension.h"
#include "support/LoadedLibrary.h"
#include "support/NativeModules.h"
#include "support/TypeLibRegistration.h"

namespace {

void LookUp(benchmark::State& state, const OLECHAR* name) {
  LoadedLibrary library;
  RegisteredTypeLib registration;
  void* out = nullptr;
  if (FAILED(CreateZAVExtension(nullptr, IID_IDispatch, &out))) {
    state.SkipWithError("no instance");
    return;
  }
  IDispatch* dispatch = static_cast<IDispatch*>(out);
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id);  // loads the type information
  for (auto _ : state) {
    dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id);
    benchmark::DoNotOptimize(id);
  }
  dispatch->Release();
}

void ExactCaseFromTheNameTable(benchmark::State& state) { LookUp(state, L"GetIDsOfNames"); }
void OtherCaseFromTheTypeInformation(benchmark::State& state) { LookUp(state, L"getidsofnames"); }

BENCHMARK(OtherCaseFromTheTypeInformation);
BENCHMARK(ExactCaseFromTheNameTable);

}  // namespace

int main(int argc, char** argv) {
  RegisterTestModules();
  ResetTestPlatform();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
