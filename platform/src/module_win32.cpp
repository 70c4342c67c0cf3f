#include "platform/module.h"

#include <windows.h>

namespace platform {

void KeepModuleLoaded(const void* address) noexcept
{
    // A pinned module stays loaded until the process ends, whatever
    // FreeLibrary calls follow.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       static_cast<const char*>(address), &module);
}

}  // namespace platform
