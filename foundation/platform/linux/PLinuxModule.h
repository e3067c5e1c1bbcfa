#pragma once

class GPathName;

// Loads shared libraries (files ending in ".so") at run time. Failures are
// reported by null results only; the caller decides what to raise.
class PLinuxModule
{
public:
    // dlopen with RTLD_NOW | RTLD_LOCAL: unresolved symbols fail the load at
    // once, and the library's symbols stay private to it.
    static void* Open(const GPathName& library);
    static void* GetSymbol(void* handle, const char* name);
    static int Close(void* handle);
};
