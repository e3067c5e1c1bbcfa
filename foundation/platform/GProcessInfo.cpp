#include "foundation/platform/GProcessInfo.h"

namespace
{
GProcessInfo* gInstance = nullptr;
}

GProcessInfo::~GProcessInfo() = default;

GProcessInfo* GProcessInfo::GetInstance()
{
    return gInstance;
}

void GProcessInfo::SetInstance(GProcessInfo* info)
{
    GProcessInfo* old = gInstance;
    gInstance = nullptr;
    delete old;
    gInstance = info;
}
