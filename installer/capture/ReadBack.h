// Reading a captured registration back out of the capture key, and arranging it under the roots
// an installer writes it to.
#pragma once

#include <windows.h>

#include "Capture.h"
#include "CapturedTree.h"

// Reads every key beneath `key` (not `key` itself), with paths relative to it, in the registry
// editor's order. Returns the Win32 error code of the first call that failed.
LONG ReadKeyTree(HKEY key, CapturedTree* tree);

enum class ClassesScope { kMachine, kUser };

// The whole registration under full root names. HKEY_LOCAL_MACHINE\Software\Classes is the
// machine's part of HKEY_CLASSES_ROOT, so what landed there joins the HKCR entries; with
// kUser those are written under HKEY_CURRENT_USER\Software\Classes instead.
CapturedTree ArrangeUnderRoots(const CaptureResult& capture, ClassesScope scope);

// Sorts keys into the registry editor's order: each key before its subkeys, siblings by name
// without case.
void SortAsRegistryEditor(CapturedTree* tree);
