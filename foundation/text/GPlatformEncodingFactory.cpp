/*
 * Keeps the one installed platform factory and owns it: SetInstance deletes the previous factory,
 * unless the same pointer is passed again, and null just removes it.
 */
#include "foundation/text/GPlatformEncodingFactory.h"

namespace
{
GPlatformEncodingFactory* sFactory = nullptr;
}

GPlatformEncodingFactory::~GPlatformEncodingFactory() = default;

GPlatformEncodingFactory* GPlatformEncodingFactory::GetInstance()
{
    return sFactory;
}

void GPlatformEncodingFactory::SetInstance(GPlatformEncodingFactory* factory)
{
    GPlatformEncodingFactory* old = sFactory;
    sFactory = factory;
    if (old != nullptr && old != factory)
        delete old;
}
