/*
 * Hands the native layer the modules it can load by name, and takes its version.dll away and puts
 * it back.
 */
#include "support/NativeModules.h"

#include "support/AboutPanelDouble.h"

#include "launcher/DisplayAboutBox.h"
#include "module/DllEntry.h"
#include "platform/testhooks.h"
#include "registration/ServerRegistration.h"

namespace {

// Text and address come from the same token, so an entry cannot name one function and point to
// another.
#define EXPORT(name) {#name, reinterpret_cast<FARPROC>(&name)}
// The pair of nulls ends the table; a new export goes above it.
const testhooks::ModuleExport kZavAboutExports[] = {
    EXPORT(DllGetClassObject),
    EXPORT(DllCanUnloadNow),
    EXPORT(DllRegisterServer),
    EXPORT(DllUnregisterServer),
    EXPORT(DisplayAboutBox),
    {nullptr, nullptr},
};
const testhooks::ModuleExport kVersionExports[] = {
    EXPORT(GetFileVersionInfoSizeA),
    EXPORT(GetFileVersionInfoA),
    EXPORT(VerQueryValueA),
    {nullptr, nullptr},
};
#undef EXPORT

}  // namespace

void RegisterTestModules() {
  testhooks::RegisterNativeModule("ZAVAbout.dll", DllMain, kZavAboutExports, ZAV_RES_FILE);
  about_panel_double::RegisterModule();
}

void ResetTestPlatform() { testhooks::ResetPlatform(); }

WithoutVersionDll::WithoutVersionDll() { testhooks::UnregisterNativeModule("version.dll"); }
WithoutVersionDll::~WithoutVersionDll() {
  // The module comes back with the exports of kVersionExports and nothing else.
  testhooks::RegisterNativeModule("version.dll", nullptr, kVersionExports, nullptr);
}
