#include "ClassTable.h"

#include "Identifiers.h"

namespace {

const char* NoDescription() { return nullptr; }
const CategoryMapEntry* NoCategories() { return nullptr; }
void NoClassInitTerm(BOOL) {}

}  // namespace

ObjectMapEntry classTable[] = {
    {&CLSID_ZAVExtension, nullptr, nullptr, nullptr, nullptr, NoDescription, NoCategories, NoClassInitTerm},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
