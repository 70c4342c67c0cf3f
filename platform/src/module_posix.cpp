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

void* LoadModuleEntry(const std::string& path, const char* entry, std::string& error)
{
    // Its own symbols stay its own (RTLD_LOCAL): a toolkit it brings along
    // reaches nothing else.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = module ? ::dlsym(module, entry) : nullptr;
    if (!found) {
        const char* why = ::dlerror();
        error = why ? why : path + ": no " + entry;
    }
    return found;
}

}  // namespace platform
