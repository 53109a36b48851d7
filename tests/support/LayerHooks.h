// Tests that need the native layer (its hooks, or a module or double that only the layer can
// load). Their bodies are compiled for Windows too, so that both builds check them, but there
// nothing of them is instantiated or linked, and no Windows test program links the layer: the body
// is a generic lambda (`[&](auto) { ... }`), a template that only the native build calls. A
// function outside it that calls the layer is `inline` for the same reason, since an unused
// non-inline function is still emitted and would name the layer.
#pragma once

#include <gtest/gtest.h>

#include "platform/testhooks.h"
#include "support/LayerHooks.h"

// Runs `body`, the whole of a test (or of its fixture's SetUp), natively; on Windows marks the
// test skipped with `reason`, what of the layer it needs.
template <class Body>
void NeedsLayerHooks(const char* reason, Body body) {
  if constexpr (testhooks::kPlatformHooks) {
    body(0);
  } else {
    GTEST_SKIP() << "needs the native layer: " << reason;
  }
}
