/*
 * Keeps the one installed machine-facts object in a file-local slot, which the static accessors
 * read and replace.
 */
#include "foundation/platform/GSystemInfo.h"

#include "foundation/core/GInstanceSlot.h"

namespace
{
GInstanceSlot<GSystemInfo> gInstance;
}

GSystemInfo::~GSystemInfo() = default;

GSystemInfo* GSystemInfo::GetInstance()
{
    return gInstance.Get();
}

void GSystemInfo::SetInstance(GSystemInfo* info)
{
    gInstance.Set(info);
}
