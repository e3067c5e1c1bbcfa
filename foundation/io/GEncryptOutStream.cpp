/*
 * Scrambles each block into a scratch buffer and hands that to the target in a single Write. The
 * scratch buffer is a member and is reused from call to call, while the caller's data stays as it
 * was.
 */
#include "foundation/io/GEncryptOutStream.h"

#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/ByteScrambler.h"

GEncryptOutStream::GEncryptOutStream(GOutStream& target) : mTarget(&target), mOwnsTarget(false) {}

GEncryptOutStream::GEncryptOutStream(std::unique_ptr<GOutStream> target)
    : mTarget(target.release()), mOwnsTarget(true)
{
}

GEncryptOutStream::~GEncryptOutStream()
{
    if (mOwnsTarget)
        delete mTarget;
}

int GEncryptOutStream::Write(const GBuffer& data)
{
    const int length = data.GetLength();
    if (length == 0)
    {
        // Empty data is passed on too, so the target still sees the call and its result is
        // returned.
        GStreamDetail::EmptyBuffer(mScratch);
        return mTarget->Write(mScratch);
    }
    const unsigned char* in = GStreamDetail::Bytes(data);
    unsigned char* out = GStreamDetail::PrepareForWriting(mScratch, length);
    for (int i = 0; i < length; ++i)
        out[i] = GStreamDetail::ScrambleByte(in[i]);
    return mTarget->Write(mScratch);
}
