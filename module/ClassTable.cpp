#include "ClassTable.h"

#include "../about/ZAVExtension.h"
#include "ClassFactory.h"
#include "Identifiers.h"

namespace {

const char* NoDescription() { return nullptr; }
const CategoryMapEntry* NoCategories() { return nullptr; }
void NoClassInitTerm(BOOL) {}

}  // namespace

// updateRegistry (registry script 101) is null until server registration supplies it; only
// registration calls it.
ObjectMapEntry classTable[] = {
    {&CLSID_ZAVExtension, nullptr, CreateClassFactory, CreateZAVExtension, nullptr, NoDescription, NoCategories,
     NoClassInitTerm},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
