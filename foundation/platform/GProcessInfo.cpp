/*
 * Keeps the one installed process-facts object in a file-local slot, which the static accessors
 * read and replace.
 */
#include "foundation/platform/GProcessInfo.h"

#include "foundation/core/GInstanceSlot.h"

namespace
{
GInstanceSlot<GProcessInfo> gInstance;
}

GProcessInfo::~GProcessInfo() = default;

GProcessInfo* GProcessInfo::GetInstance()
{
    return gInstance.Get();
}

void GProcessInfo::SetInstance(GProcessInfo* info)
{
    gInstance.Set(info);
}
