// The About-box component's object: it keeps what it is told and shows it as a property sheet.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "launcher/AboutPanel.h"

// The module's count of objects and locks: DllCanUnloadNow answers S_OK at 0.
void LockPanelModule();
void UnlockPanelModule();
HINSTANCE PanelModuleInstance();

class Panel final : public IAboutPanel {
 public:
  Panel();
  ~Panel();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Show(HWND parent, DWORD reserved) override;
  STDMETHODIMP SetBitmap(HBITMAP banner, DWORD reserved) override;
  STDMETHODIMP SetProperty(LPCSTR name, LPCSTR value) override;
  STDMETHODIMP AddExtension(const CLSID* extension) override;

  // The value of a property, "" when it was never set.
  std::string Property(const char* name) const;
  HBITMAP banner() const { return banner_; }
  // Every call the object got, in order, as text; what each extension gave.
  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<std::string>& extensionResults() const { return extensionResults_; }

 private:
  LONG refs_ = 0;
  HBITMAP banner_ = nullptr;  // taken over: deleted with the object
  std::vector<std::pair<std::string, std::string>> properties_;
  std::vector<CLSID> extensions_;
  std::vector<std::string> calls_;
  std::vector<std::string> extensionResults_;
};

// Text of a class identifier, "{...}".
std::string GuidText(const GUID& guid);
