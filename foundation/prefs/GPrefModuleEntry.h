#pragma once

#include <cstdint>

class GPrefModule;

// One registered preference module. The preferences delete an owned module
// when it is replaced, removed, or at termination.
struct GPrefModuleEntry
{
    int32_t mDomain;
    GPrefModule* mModule;
    bool mOwned;
};

// A module to import into the one registered for a domain.
struct GPrefImportEntry
{
    int32_t mDomain;
    GPrefModule* mSource;
};
