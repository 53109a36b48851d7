// Benchmarks of the native build, each figure beside a baseline of the same run:
//   LibraryScript/Run against LibraryScript/Replay (the registry calls that Run made, recorded
//   by the layer), ExpandScript and the parse-only walk over synthetic scripts of 1 KiB to 16 MiB,
//   and GetIDsOfNames served by the name table against the type information.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchLibrary.h"
#include "bench/RegistryCalls.h"
#include "bench/Scripts.h"
#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "platform/testhooks.h"
#include "registration/ExpandScript.h"
#include "registration/RegistryScript.h"
#include "registration/ReplacementMap.h"

namespace {

std::string LibraryPath() { return WindowsPath(std::string(ZAV_BINARY_DIR) + "/ZAVAbout.dll"); }

// Widens byte by byte, so the text has to be ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

[[noreturn]] void Fail(const char* what, long code) {
  std::fprintf(stderr, "%s failed: 0x%lx\n", what, static_cast<unsigned long>(code));
  std::exit(2);
}

// --- interpreter overhead ---

struct LibraryScriptRun {
  // Members are initialized in the order of their declaration: the library has to come before the
  // script, which is read from its handle.
  BenchLibrary library{LibraryPath()};
  std::string script = RootedInScratchKey(LibraryScript(library.handle()));
  ReplacementMap map;
  RegistryCallLog log;

  LibraryScriptRun() {
    if (script.empty()) Fail("reading the registry script", 0);
    map.Add(L"Module", Wide(LibraryPath()).c_str());
    HKEY scratch = nullptr;
    std::string path = std::string("Software\\") + kScratchKey;
    // Registry functions return 0 for success, so any other value ends the program. The key is
    // created before the observer is set, which keeps this call out of the log.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scratch, nullptr))
      Fail("creating the scratch key", 0);
    RegCloseKey(scratch);
    // The observer is set for exactly one cycle. Left in place, it would add the calls of every
    // benchmark iteration to the log and its own cost to their times.
    testhooks::SetRegistryCallObserver(&Record, this);
    RegisterThenUnregister();
    testhooks::SetRegistryCallObserver(nullptr, nullptr);
  }
  // One cycle of both directions, so that each iteration registers after an unregistration. Any
  // result other than S_OK, even another success code, ends the program.
  void RegisterThenUnregister() {
    RegistryScript interpreter(&map);
    HRESULT hr = interpreter.Run(script.c_str(), TRUE);
    if (hr != S_OK) Fail("registering", hr);
    hr = interpreter.Run(script.c_str(), FALSE);
    if (hr != S_OK) Fail("unregistering", hr);
  }
  static void Record(const testhooks::RegistryCallRecord& call, void* context) {
    RegistryFunction function;
    // A function without an entry in the name table is left out of the log, and so out of the
    // replay and the counts too.
    if (!RegistryFunctionFromName(call.function, &function)) return;
    static_cast<LibraryScriptRun*>(context)->log.Add(function, call.key, call.name, call.number, call.data, call.size,
                                                     call.outputs, call.result);
  }
};

// Built on first use and never deleted, so both benchmarks work from the same recording and the
// module stays loaded until the process ends.
LibraryScriptRun& TheLibraryScriptRun() {
  static LibraryScriptRun* run = new LibraryScriptRun;
  return *run;
}

void LibraryScript_Run(benchmark::State& state) {
  LibraryScriptRun& run = TheLibraryScriptRun();
  for (auto _ : state) run.RegisterThenUnregister();
  // The log holds the single recorded cycle, so the label and the counter give calls per
  // iteration, not totals.
  state.SetLabel(run.log.Summary());
  state.counters["calls"] = static_cast<double>(run.log.calls().size());
}

// Makes the calls of one Run cycle without the interpreter; the difference between the two times
// is what reading and interpreting the script costs.
void LibraryScript_Replay(benchmark::State& state) {
  LibraryScriptRun& run = TheLibraryScriptRun();
  RegistryFunctions functions = CurrentRegistryFunctions();
  for (auto _ : state) ReplayRegistryCalls(run.log, functions);
  state.counters["calls"] = static_cast<double>(run.log.calls().size());
}

BENCHMARK(LibraryScript_Run);
BENCHMARK(LibraryScript_Replay);

// --- expansion and tokenizing scale ---

const std::string& Synthetic(std::size_t bytes) {
  // Holds the script of the latest size only. The benchmark library may call a function several
  // times while it settles the number of iterations, and this saves generating up to 16 MiB each
  // time. A call with another size replaces the text behind references returned earlier.
  static std::string cached;
  static std::size_t cachedFor = 0;
  if (cachedFor != bytes) {
    cached = SyntheticScript(bytes);
    cachedFor = bytes;
  }
  return cached;
}

ReplacementMap& SyntheticMap() {
  static ReplacementMap* map = [] {
    auto* created = new ReplacementMap;
    created->Add(L"Module", kSyntheticModule);
    return created;
  }();
  return *map;
}

void Expand(benchmark::State& state) {
  const std::string& script = Synthetic(static_cast<std::size_t>(state.range(0)));
  // A running total of the process, so the loop's own share is the difference between two
  // readings.
  long reallocations = testhooks::TaskMemReallocations();
  std::size_t expandedBytes = 0;
  for (auto _ : state) {
    LPSTR expanded = nullptr;
    HRESULT hr = ExpandScript(SyntheticMap(), script.c_str(), &expanded);
    if (hr != S_OK) Fail("ExpandScript", hr);
    // Measured here because the buffer is freed right after; the last iteration's length feeds the
    // growth figure.
    expandedBytes = std::strlen(expanded);
    CoTaskMemFree(expanded);
  }
  reallocations = testhooks::TaskMemReallocations() - reallocations;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
  state.counters["scriptBytes"] = static_cast<double>(script.size());
  // The expanded length over the script's length: 1.5 would mean that the replacements made it
  // half as long again.
  state.counters["growth"] = static_cast<double>(expandedBytes) / static_cast<double>(script.size());
  state.counters["reallocations"] = static_cast<double>(reallocations) / static_cast<double>(state.iterations());
}

// The platform calls that the expansion makes for every character, and the copy, alone: the
// floor beneath ExpandScript's throughput.
void ExpandFloor(benchmark::State& state) {
  const std::string& script = Synthetic(static_cast<std::size_t>(state.range(0)));
  // Each step writes at most two bytes and advances by at least one, so twice the script's length
  // is always enough.
  std::string out(2 * script.size(), '\0');
  for (auto _ : state) {
    char* to = &out[0];
    // CharNextA steps over both bytes of a double-byte character, which is why the loop body
    // copies the second one itself. The check of p[1] keeps a lead byte at the very end from
    // copying the terminator.
    for (LPCSTR p = script.c_str(); *p; p = CharNextA(p)) {
      *to++ = *p;
      if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) *to++ = p[1];
    }
    // Keeps the compiler from dropping the copy, whose result nothing else uses.
    benchmark::DoNotOptimize(to);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}

// Unregistering a script whose one key is absent: every token is read, no key is touched.
void ParseWalk(benchmark::State& state) {
  const std::string& script = Synthetic(static_cast<std::size_t>(state.range(0)));
  RegistryScript interpreter(&SyntheticMap());
  for (auto _ : state) {
    HRESULT hr = interpreter.Run(script.c_str(), FALSE);
    if (hr != S_OK) Fail("the parse-only walk", hr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
  state.counters["scriptBytes"] = static_cast<double>(script.size());
}

// Eight sizes, each four times the one before: 1, 4, 16, 64 and 256 KiB, then 1, 4 and 16 MiB.
BENCHMARK(Expand)->RangeMultiplier(4)->Range(1 << 10, 16 << 20);
BENCHMARK(ParseWalk)->RangeMultiplier(4)->Range(1 << 10, 16 << 20);
// Only the largest size, to be compared with Expand's figure for the same argument.
BENCHMARK(ExpandFloor)->Arg(16 << 20);

// --- the name cache ---

struct Dispatch {
  BenchLibrary library{LibraryPath()};
  IDispatch* dispatch = nullptr;
  Dispatch() {
    std::wstring path = Wide(LibraryPath());
    ITypeLib* typeLib = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &typeLib);
    if (FAILED(hr)) Fail("LoadTypeLib", hr);
    hr = RegisterTypeLib(typeLib, path.c_str(), nullptr);
    // Released before the result is checked; hr still holds what RegisterTypeLib returned.
    typeLib->Release();
    if (FAILED(hr)) Fail("RegisterTypeLib", hr);
    void* out = nullptr;
    // Asks the linked entry point for the class factory directly, so the class itself needn't be
    // registered with COM.
    hr = DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out);
    if (FAILED(hr)) Fail("DllGetClassObject", hr);
    IClassFactory* factory = static_cast<IClassFactory*>(out);
    hr = factory->CreateInstance(nullptr, IID_IDispatch, &out);
    // The instance doesn't need its factory any more, and this gives the reference back on the
    // failing path too.
    factory->Release();
    if (FAILED(hr)) Fail("CreateInstance", hr);
    dispatch = static_cast<IDispatch*>(out);
  }
};

// Like the script's run, built once and kept until the process ends. IdOf fetches it ahead of its
// loop, so the set-up isn't timed.
Dispatch& TheDispatch() {
  static Dispatch* dispatch = new Dispatch;
  return *dispatch;
}

void IdOf(benchmark::State& state, const wchar_t* name) {
  IDispatch* dispatch = TheDispatch().dispatch;
  // GetIDsOfNames takes pointers to non-const OLECHAR, a type that may differ from wchar_t, hence
  // the two casts.
  LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(name))};
  DISPID id = 0;
  for (auto _ : state) {
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id);
    if (hr != S_OK) Fail("GetIDsOfNames", hr);
    benchmark::DoNotOptimize(id);
  }
  // Shown for both spellings, so the report reveals whether they led to the same member.
  state.counters["dispid"] = id;
}

void GetIDsOfNames_ExactCase(benchmark::State& state) { IdOf(state, L"Invoke"); }
void GetIDsOfNames_OtherCase(benchmark::State& state) { IdOf(state, L"INVOKE"); }

BENCHMARK(GetIDsOfNames_ExactCase);
BENCHMARK(GetIDsOfNames_OtherCase);

}  // namespace

BENCHMARK_MAIN();
