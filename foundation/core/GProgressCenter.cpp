/*
 * Holds the installed progress centre in an atomic pointer and manages the lifetime of a centre's
 * progressor. The ownership flag starts true and is read at deletion time.
 */
#include "foundation/core/GProgressCenter.h"

#include "foundation/core/GProgressor.h"

#include <atomic>

namespace
{
std::atomic<GProgressCenter*> gInstance{nullptr};
}

GProgressCenter::GProgressCenter() : mProgressor(nullptr), mOwnsProgressor(true) {}

GProgressCenter::~GProgressCenter()
{
    if (mOwnsProgressor)
        delete mProgressor;
}

void GProgressCenter::Abort() {}

void GProgressCenter::SetProgressor(GProgressor* progressor)
{
    // Setting the same progressor again must not delete the object being kept.
    if (progressor == mProgressor)
        return;
    if (mOwnsProgressor)
        delete mProgressor;
    mProgressor = progressor;
}

void GProgressCenter::Reset()
{
    if (mProgressor != nullptr)
        mProgressor->ResetValue();
}

GProgressCenter* GProgressCenter::SetInstance(GProgressCenter* center)
{
    return gInstance.exchange(center);
}

GProgressCenter* GProgressCenter::GetInstance()
{
    return gInstance.load();
}
