// The in-process modules that the native layer offers the tests: ZAVAbout.dll itself and the
// test doubles that stand in for other components.
#pragma once

// Registers every native module; natively only.
void RegisterTestModules();
// Puts the layer back to its starting state; natively only.
void ResetTestPlatform();

// The layer without its version.dll for the life of the holder, as a system whose version.dll
// cannot be loaded; natively only.
class WithoutVersionDll {
 public:
  WithoutVersionDll();
  ~WithoutVersionDll();
  WithoutVersionDll(const WithoutVersionDll&) = delete;
  WithoutVersionDll& operator=(const WithoutVersionDll&) = delete;
};
