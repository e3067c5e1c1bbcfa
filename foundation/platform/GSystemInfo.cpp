#include "foundation/platform/GSystemInfo.h"

namespace
{
GSystemInfo* gInstance = nullptr;
}

GSystemInfo::~GSystemInfo() = default;

GSystemInfo* GSystemInfo::GetInstance()
{
    return gInstance;
}

void GSystemInfo::SetInstance(GSystemInfo* info)
{
    GSystemInfo* old = gInstance;
    gInstance = nullptr;
    delete old;
    gInstance = info;
}
