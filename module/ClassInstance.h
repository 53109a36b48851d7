// The instanceCreator of a class-table row: a standalone instance, or the inner part of an
// aggregate when there is an outer object.
#pragma once

#include "AggregatedObject.h"
#include "StandaloneObject.h"

template <class Class>
HRESULT CreateClassInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!outer) return CreateStandalone<Class>(iid, out);
  return CreateAggregated<Class>(outer, iid, out);
}
