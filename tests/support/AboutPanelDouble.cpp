/*
 * Plays the About panel component inside the test process, so that a launcher can create it
 * through COM and a test can see what it did. RegisterModule offers the two DLL entry points under
 * a file name, and RegisterComponentClass points the class's registry entry at that name. The
 * class object then creates panels that append their calls to one shared state. A test calls Reset
 * with the results it wants before running the launcher, and reads the recorded calls, the live
 * object count and the buffer check afterwards.
 */
#include "support/AboutPanelDouble.h"

#include <cstring>

#include "launcher/AboutPanel.h"
#include "platform/testhooks.h"

namespace about_panel_double {
namespace {

struct State {
  AboutPanelDoubleOptions options;
  std::vector<PanelCall> calls;
  long liveObjects = 0;
  bool buffersIntact = true;
};

// The state is allocated once and never freed, so a panel released late, during static
// destruction, can still record its call.
State& TheState() {
  static State* state = new State;
  return *state;
}

// The component's identifiers written out, so that a launcher asking for others is refused.
const CLSID kAboutPanelClass = {0x2F8B9C30, 0x14E6, 0x4D5A, {0x8C, 0x7B, 0xE9, 0x1A, 0x06, 0xD3, 0xF2, 0x5C}};
const IID kAboutPanelInterface = {0x2F8B9C31, 0x14E6, 0x4D5A, {0x8C, 0x7B, 0xE9, 0x1A, 0x06, 0xD3, 0xF2, 0x5C}};

class Panel final : public IAboutPanel {
 public:
  Panel() { ++TheState().liveObjects; }
  ~Panel() { --TheState().liveObjects; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An interface other than these two is refused with the output already null, as COM requires.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, kAboutPanelInterface)) return E_NOINTERFACE;
    *out = static_cast<IAboutPanel*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    PanelCall call;
    call.method = "Release";
    // CoInitialize answers S_FALSE inside an apartment; the call is balanced either way.
    const HRESULT init = CoInitialize(nullptr);
    // S_OK means the thread had no apartment until this call made one, so the release came after
    // the launcher's CoUninitialize. A multithreaded apartment answers with a failure, which also
    // counts as not in the apartment and needs no balancing call.
    call.inApartment = init == S_FALSE;
    if (SUCCEEDED(init)) CoUninitialize();
    // Recorded before the count drops, because the object may delete itself two lines below. The
    // new count is kept in a local for the same reason.
    TheState().calls.push_back(call);
    ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  STDMETHODIMP Show(HWND parent, DWORD reserved) override {
    State& state = TheState();
    // Compares the text noted at each SetProperty with what its pointer holds now. The caller must
    // therefore keep those buffers readable and unchanged until Show; one that is overwritten in
    // between clears the flag.
    for (const PanelCall& earlier : state.calls) {
      if (earlier.method == "SetProperty" && earlier.value != earlier.valuePointer) state.buffersIntact = false;
    }
    PanelCall call;
    call.method = "Show";
    call.window = parent;
    call.reserved = reserved;
    state.calls.push_back(call);
    return state.options.methodResult;
  }
  STDMETHODIMP SetBitmap(HBITMAP banner, DWORD reserved) override {
    PanelCall call;
    call.method = "SetBitmap";
    call.bitmap = banner;
    call.reserved = reserved;
    TheState().calls.push_back(call);
    return TheState().options.methodResult;
  }
  STDMETHODIMP SetProperty(LPCSTR name, LPCSTR value) override {
    PanelCall call;
    call.method = "SetProperty";
    call.name = name ? name : "<null>";
    call.value = value ? value : "<null>";
    call.valuePointer = value;
    TheState().calls.push_back(call);
    return TheState().options.methodResult;
  }
  STDMETHODIMP AddExtension(const CLSID* extension) override {
    PanelCall call;
    call.method = "AddExtension";
    // The identifier is copied, so the record does not depend on the caller's memory after the
    // call.
    if (extension) call.extension = *extension;
    TheState().calls.push_back(call);
    return TheState().options.methodResult;
  }

 private:
  // Starts at zero because CreateInstance takes the first reference through QueryInterface.
  ULONG refs_ = 0;
};

// The one instance is static, so the counts are constants and QueryInterface hands out a pointer
// without counting it.
class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // a static object
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // With createsNothing set and a successful createResult, the caller gets success together with
    // a null pointer, a case the launcher has to cope with.
    if (FAILED(TheState().options.createResult) || TheState().options.createsNothing)
      return TheState().options.createResult;
    Panel* panel = new Panel;
    // Success leaves the panel with one reference, owned by the caller. On failure its count is
    // still zero and no Release will come, so it is deleted directly.
    HRESULT hr = panel->QueryInterface(iid, out);
    if (FAILED(hr)) delete panel;  // no reference was handed out
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory theFactory;

HRESULT STDAPICALLTYPE GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kAboutPanelClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return theFactory.QueryInterface(iid, out);
}

// Live panels alone decide the answer; LockServer keeps no count.
HRESULT STDAPICALLTYPE CanUnloadNow() { return TheState().liveObjects == 0 ? S_OK : S_FALSE; }

#define EXPORT(name, function) {name, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&function))}
// The table is passed on without a length and ends with a pair of nulls, which must stay last.
const testhooks::ModuleExport kExports[] = {
    EXPORT("DllGetClassObject", GetClassObject),
    EXPORT("DllCanUnloadNow", CanUnloadNow),
    {nullptr, nullptr},
};
#undef EXPORT

}  // namespace

const char kFileName[] = "AboutPanelDouble.dll";

void RegisterModule() { testhooks::RegisterNativeModule(kFileName, nullptr, kExports, nullptr); }

void RegisterComponentClass() {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{2F8B9C30-14E6-4D5A-8C7B-E91A06D3F25C}\\InprocServer32", 0,
                            nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return;
  // A null name sets the key's default value, where COM looks for the server's path. The size
  // counts the terminating zero: 20 characters give 21 bytes.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFileName),
                 static_cast<DWORD>(std::strlen(kFileName) + 1));
  RegCloseKey(key);
}

// The live object count is left alone, since it follows real objects: a panel leaked by an earlier
// test still shows.
void Reset(const AboutPanelDoubleOptions& options) {
  State& state = TheState();
  state.options = options;
  state.calls.clear();
  state.buffersIntact = true;
}

// Returns the live list and not a copy, so it grows with further calls and is emptied by Reset.
const std::vector<PanelCall>& Calls() { return TheState().calls; }
long LiveObjects() { return TheState().liveObjects; }
bool BuffersIntactAtShow() { return TheState().buffersIntact; }

}  // namespace about_panel_double
