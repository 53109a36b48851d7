// The in-process modules that the native layer offers the tests: ZAVAbout.dll itself and the
// test doubles that stand in for other components.
#pragma once

// Registers every native module; natively only.
void RegisterTestModules();
// Puts the layer back to its starting state; natively only.
void ResetTestPlatform();
