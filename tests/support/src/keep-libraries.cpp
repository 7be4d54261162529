#include "testsupport/keep-libraries.h"

#include <dlfcn.h>
#include <link.h>

namespace qztest {

namespace {

int pinLibrary(struct dl_phdr_info *info, size_t, void *)
{
    if (info->dlpi_name && info->dlpi_name[0] != '\0') {
        // A second reference that no dlclose drops: the library stays mapped to the end.
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

} // namespace

void keepLoadedLibraries()
{
    dl_iterate_phdr(pinLibrary, nullptr);
}

} // namespace qztest
