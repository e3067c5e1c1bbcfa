/*
 * Collects written bytes at the end of one GBuffer, which the destructor deletes only if the
 * pointer constructor took or created it.
 */
#include "foundation/io/GMemoryOutStream.h"

GMemoryOutStream::GMemoryOutStream(GBuffer& target) : mTarget(&target), mOwned(false) {}

GMemoryOutStream::GMemoryOutStream(GBuffer* target)
    : mTarget(target != nullptr ? target : new GBuffer), mOwned(true)
{
}

GMemoryOutStream::~GMemoryOutStream()
{
    if (mOwned)
        delete mTarget;
}

int GMemoryOutStream::Write(const GBuffer& data)
{
    *mTarget += data;
    return data.GetLength();
}
