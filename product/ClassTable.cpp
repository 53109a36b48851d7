// The classes of ZAVAbout.dll: each row names the class, the registry script resource that
// registers it and the creator of its instances. A new class is its object and one row here.
#include "about/ZAVExtension.h"
#include "module/ClassRow.h"
#include "module/ClassTable.h"
#include "product/Identifiers.h"
#include "registration/RegistryResource.h"
#include "resources/resource.h"

ObjectMapEntry objectMap[] = {
    RegisteredClass(&CLSID_ZAVExtension, UpdateFromScriptResource<IDR_ZAVEXTENSION>, CreateZAVExtension,
                    ZAVExtensionInitTerm),
    EndOfClassTable(),
};
