// A recording stand-in for the maker's About-box component, natively only: an in-process module
// of the layer ("AboutPanelDouble.dll") whose object writes down every call it gets, with options
// to refuse its creation or to fail its methods.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

struct PanelCall {
  std::string method;  // "Show", "SetBitmap", "SetProperty", "AddExtension", "Release"
  std::string name;    // SetProperty: the property name
  std::string value;   // SetProperty: the value as it was at the call
  const char* valuePointer = nullptr;  // SetProperty: the buffer the caller handed over
  HWND window = nullptr;               // Show
  HBITMAP bitmap = nullptr;            // SetBitmap
  DWORD reserved = 0;                  // Show, SetBitmap: the second argument
  CLSID extension = {};                // AddExtension
  bool inApartment = false;            // Release: COM was still initialised on the thread
};

struct AboutPanelDoubleOptions {
  HRESULT createResult = S_OK;  // what the class object's CreateInstance answers
  bool createsNothing = false;  // CreateInstance answers createResult with a null object
  HRESULT methodResult = S_OK;  // what Show, SetBitmap, SetProperty and AddExtension answer
};

namespace about_panel_double {

// The module's file name and its exports, for RegisterNativeModule.
extern const char kFileName[];
void RegisterModule();
// Writes HKCR\CLSID\{AboutPanel}\InprocServer32 naming the double.
void RegisterComponentClass();
// Forgets the calls and the options of the previous test.
void Reset(const AboutPanelDoubleOptions& options = AboutPanelDoubleOptions());
const std::vector<PanelCall>& Calls();
// Objects of the double that are still alive.
long LiveObjects();
// At each Show: whether every SetProperty buffer still held the text it held at its call.
bool BuffersIntactAtShow();

}  // namespace about_panel_double
