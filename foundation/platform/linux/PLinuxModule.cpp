/*
 * Wraps the dl* calls with guards for empty and null arguments.
 */
#include "foundation/platform/linux/PLinuxModule.h"

#include <dlfcn.h>

#include "foundation/files/GPathName.h"

void* PLinuxModule::Open(const GPathName& library)
{
    const std::string native = library.GetNativeBytes();
    // dlopen would take an empty name as the main program.
    if (native.empty())
        return nullptr;
    return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* PLinuxModule::GetSymbol(void* handle, const char* name)
{
    // A null handle equals RTLD_DEFAULT here and would search the global symbols.
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle, name);
}

int PLinuxModule::Close(void* handle)
{
    if (handle == nullptr)
        return -1;
    return dlclose(handle);
}
