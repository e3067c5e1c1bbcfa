/*
 * Deflates the source on demand, straight into the caller's buffer. Start reads the first piece of
 * input already during construction, so building or rewinding an encoder consumes source bytes and
 * can throw. Read then feeds zlib piece by piece, changes to Z_FINISH once the source reports its
 * end, and releases the deflater when zlib has written the last byte. While mState is 0 or 1
 * mZStream is set; in state 2 Read returns before using it.
 */
#include "foundation/io/GFlateEncode.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/FlateConstants.h"

#include <zlib.h>

using GStreamDetail::kFlatePieceSize;

namespace
{
unsigned ClampLevel(int level)
{
    // Level 12 becomes 9, and -1, which zlib takes as its default level, becomes 0, which stores
    // without compressing.
    return static_cast<unsigned>(level < 0 ? 0 : (level > 9 ? 9 : level));
}
} // namespace

GFlateEncode::GFlateEncode(GInStream& source, int level) : GFilterInStream(source), mLevel(ClampLevel(level))
{
    Start();
}

GFlateEncode::GFlateEncode(std::unique_ptr<GInStream> source, int level)
    : GFilterInStream(std::move(source)), mLevel(ClampLevel(level))
{
    Start();
}

GFlateEncode::~GFlateEncode()
{
    ReleaseZStream();
}

void GFlateEncode::ReleaseZStream()
{
    // The null check lets the destructor and Rewind call this after Read has already released the
    // deflater.
    if (mZStream != nullptr)
    {
        deflateEnd(mZStream);
        delete mZStream;
        mZStream = nullptr;
    }
}

// Overwrites mZStream without releasing it, so a caller must have released an earlier one, as
// Rewind does.
void GFlateEncode::Start()
{
    mTotal = 0;
    const int got = mSource->Read(mInput, kFlatePieceSize);
    if (got < 1)
    {
        // An empty source gives an empty output, not an empty zlib stream.
        mState = 2;
        return;
    }
    auto* zs = new z_stream{};
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mInput.GetData()));
    zs->avail_in = static_cast<uInt>(got);
    if (deflateInit(zs, static_cast<int>(mLevel)) != Z_OK)
    {
        // zs is not yet in mZStream, and no destructor runs for an object whose constructor
        // throws, so it is deleted here.
        delete zs;
        throw GSimpleException(GMessageID::kZLibFailure);
    }
    mZStream = zs;
    // Only the source's end report (a result below 1) ends the input: a short
    // piece may be followed by more bytes, as from a pipe.
    mState = 0;
}

GInStream* GFlateEncode::Clone() const
{
    GInStream* sourceCopy = mSource->Clone();
    if (sourceCopy == nullptr)
        return nullptr;
    // Must come before the encoder is built, because its constructor already reads from the
    // source.
    sourceCopy->Rewind();
    auto copy =
        std::make_unique<GFlateEncode>(std::unique_ptr<GInStream>(sourceCopy), static_cast<int>(mLevel));
    GBuffer scratch;
    int remaining = mTotal;
    while (remaining > 0)
    {
        // Replays the output already delivered, at the same level. For a total of 10000 the
        // requests are 4096, 4096 and 1808 bytes.
        const int got = copy->Read(scratch, remaining < 4096 ? remaining : 4096);
        if (got < 1)
            break;
        remaining -= got;
    }
    copy->mTotal = mTotal;
    return copy.release();
}

int GFlateEncode::Read(GBuffer& out, int count)
{
    GStreamDetail::EmptyBuffer(out);
    if (mState == 2)
        return -1;
    if (count < 1)
        return 0;

    unsigned char* window = GStreamDetail::PrepareForWriting(out, count);
    mZStream->next_out = window;
    mZStream->avail_out = static_cast<uInt>(count);

    try
    {
        while (mState != 2)
        {
            const int result = deflate(mZStream, mState == 0 ? Z_NO_FLUSH : Z_FINISH);
            // Z_BUF_ERROR only means that no progress was possible in this call, so the loop goes
            // on.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                throw GSimpleException(GMessageID::kZLibFailure);
            // zlib has used all of mInput, so the buffer can be refilled. At the source's end
            // avail_in becomes 0 and state 1 makes the next deflate call finish the stream.
            if (mZStream->avail_in == 0 && mState == 0)
            {
                int got = mSource->Read(mInput, kFlatePieceSize);
                if (got < 1)
                {
                    got = 0;
                    mState = 1;
                }
                mZStream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mInput.GetData()));
                mZStream->avail_in = static_cast<uInt>(got);
            }
            if (result == Z_STREAM_END)
            {
                mState = 2;
                GStreamDetail::EmptyBuffer(mInput);
            }
            // The window is full but the stream is not complete: the deflater stays alive and the
            // next Read continues from it. If the stream ends just as the window fills, state 2
            // leads to the code below the loop, which releases it.
            if (mZStream->avail_out == 0 && mState != 2)
            {
                mTotal += count;
                return count;
            }
        }
    }
    catch (...)
    {
        GStreamDetail::EmptyBuffer(out);
        throw;
    }

    // The last part may be short: count 4096 with 4000 bytes of room left gives 96.
    const int produced = count - static_cast<int>(mZStream->avail_out);
    ReleaseZStream();
    out.SetLength(produced);
    mTotal += produced;
    return produced > 0 ? produced : -1;
}

void GFlateEncode::Rewind()
{
    mSource->Rewind();
    // The z_stream points into mInput, so it is released before that buffer is emptied and
    // refilled.
    ReleaseZStream();
    GStreamDetail::EmptyBuffer(mInput);
    Start();
}
