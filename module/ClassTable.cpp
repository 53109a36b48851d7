/*
 * Supplies a class table with one row, which ties CLSID_ZAVExtension to its registry update, class
 * factory and instance creator, and an all-null row that ends it.
 */
#include "ClassTable.h"

#include "../about/ZAVExtension.h"
#include "../registration/RegistryResource.h"
#include "../resources/resource.h"
#include "ClassFactory.h"
#include "Identifiers.h"

namespace {

const char* NoDescription() { return nullptr; }
const CategoryMapEntry* NoCategories() { return nullptr; }
void NoClassInitTerm(BOOL) {}
// The library's path reaches the script through the record of this process.
HRESULT UpdateZAVExtensionRegistry(BOOL registering) {
  // One script resource serves both directions, with `registering` passed through unchanged.
  return ApplyRegistryResource(activeModule, IDR_ZAVEXTENSION, registering);
}

}  // namespace

ObjectMapEntry classTable[] = {
    {&CLSID_ZAVExtension, UpdateZAVExtensionRegistry, CreateClassFactory, CreateZAVExtension, nullptr, NoDescription,
     NoCategories, NoClassInitTerm},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
