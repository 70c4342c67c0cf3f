#include "platform/module.h"

#include <dlfcn.h>

namespace platform {

void KeepModuleLoaded(const void* address) noexcept
{
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname) return;
    // One more reference that is never given back, and RTLD_NODELETE: the
    // module stays mapped whatever the host's dlclose calls do.
    ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace platform
