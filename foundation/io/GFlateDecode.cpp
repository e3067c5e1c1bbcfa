/*
 * Inflates zlib data on demand, straight into the caller's buffer. The first Read calls Start,
 * which loads a piece of input and sets up the inflater; later pieces come from FeedNextPiece
 * whenever zlib has used up its input. The z_stream points into mInput, so that buffer may be
 * refilled only once avail_in is 0. Finish closes the inflater, and from then on Read returns -1
 * until Rewind.
 */
#include "foundation/io/GFlateDecode.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/FlateConstants.h"

#include <zlib.h>

using GStreamDetail::kFlatePieceSize;

GFlateDecode::GFlateDecode(GInStream& source) : GFilterInStream(source), mZStream(new z_stream{}) {}

GFlateDecode::GFlateDecode(std::unique_ptr<GInStream> source)
    : GFilterInStream(std::move(source)), mZStream(new z_stream{})
{
}

GFlateDecode::~GFlateDecode()
{
    // Only state 1 has a live inflater: before Start there is none, and Finish has already ended
    // it in state 2.
    if (mState == 1)
        inflateEnd(mZStream);
    delete mZStream;
}

GInStream* GFlateDecode::Clone() const
{
    GInStream* sourceCopy = mSource->Clone();
    if (sourceCopy == nullptr)
        return nullptr;
    // The replay decodes from the first compressed byte, while the source may already be far
    // ahead.
    sourceCopy->Rewind();
    auto copy = std::make_unique<GFlateDecode>(std::unique_ptr<GInStream>(sourceCopy));
    // Replay the output up to this decoder's position.
    GBuffer scratch;
    int remaining = mTotal;
    while (remaining > 0)
    {
        const int step = remaining > kFlatePieceSize - 1 ? kFlatePieceSize : remaining;
        const int got = copy->Read(scratch, step);
        if (got < 1)
            break;
        remaining -= got;
    }
    copy->mTotal = mTotal;
    return copy.release();
}

void GFlateDecode::Start()
{
    mSourceEnded = false;
    const int got = mSource->Read(mInput, kFlatePieceSize);
    if (got < 1)
    {
        // With no input at all, no inflater is set up, so there is none to end later.
        mState = 2;
        return;
    }
    *mZStream = z_stream{};
    mZStream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mInput.GetData()));
    mZStream->avail_in = static_cast<uInt>(got);
    // On failure mState stays 0, so neither the destructor nor Rewind ends an inflater that was
    // not set up.
    if (inflateInit(mZStream) != Z_OK)
        throw GSimpleException(GMessageID::kZLibFailure);
    mState = 1;
}

void GFlateDecode::Finish()
{
    // Ending the inflater and leaving state 1 belong together; otherwise the destructor or Rewind
    // would end it a second time.
    inflateEnd(mZStream);
    mState = 2;
}

void GFlateDecode::FeedNextPiece()
{
    const int got = mSource->Read(mInput, kFlatePieceSize);
    if (got < 1)
    {
        // Data that stops before the end of the compressed stream: the
        // inflater may still hold output for the window, so it gets one more
        // call without input before the stream ends.
        mSourceEnded = true;
        mZStream->next_in = nullptr;
        mZStream->avail_in = 0;
        return;
    }
    mZStream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mInput.GetData()));
    mZStream->avail_in = static_cast<uInt>(got);
}

int GFlateDecode::Read(GBuffer& out, int count)
{
    GStreamDetail::EmptyBuffer(out);
    if (count < 1)
        return -1;
    if (mState == 0)
        Start();
    if (mState != 1)
        return -1;

    unsigned char* window = GStreamDetail::PrepareForWriting(out, count);
    mZStream->next_out = window;
    mZStream->avail_out = static_cast<uInt>(count);

    try
    {
        // Runs until the window is full or the stream is finished, so a short result means that
        // the data ended.
        while (mState == 1 && mZStream->avail_out > 0)
        {
            const uInt roomBefore = mZStream->avail_out;
            const int result = inflate(mZStream, Z_SYNC_FLUSH);
            switch (result)
            {
            case Z_OK:
                if (mZStream->avail_in == 0)
                {
                    // Input is used up. After the source's end, the stream is finished only when a
                    // call adds no output, since zlib may still be handing out bytes it holds.
                    if (!mSourceEnded)
                        FeedNextPiece();
                    else if (mZStream->avail_out == roomBefore)
                        Finish();
                }
                break;
            case Z_STREAM_END:
                Finish();
                break;
            case Z_BUF_ERROR:
                // zlib could make no progress. That is expected when input has run out, but an
                // error while input is left.
                if (mZStream->avail_in != 0)
                    throw GSimpleException(GMessageID::kZLibFailure);
                if (mSourceEnded)
                    Finish();
                else
                    FeedNextPiece();
                break;
            case Z_DATA_ERROR:
            {
                // Damaged data ends the stream quietly if this call has already produced bytes,
                // which are then delivered, or if the only input left is a single line break or
                // space. Otherwise it throws.
                const bool produced = mZStream->avail_out != static_cast<uInt>(count);
                const bool trailingSpace =
                    mZStream->avail_in == 1 && (mZStream->next_in[0] == '\n' ||
                                                mZStream->next_in[0] == '\r' || mZStream->next_in[0] == ' ');
                if (!produced && !trailingSpace)
                    throw GSimpleException(GMessageID::kZLibFailure);
                Finish();
                break;
            }
            default:
                throw GSimpleException(GMessageID::kZLibFailure);
            }
        }
    }
    catch (...)
    {
        GStreamDetail::EmptyBuffer(out);
        throw;
    }

    // With count 100 and 30 bytes of room left, 70 were produced.
    const int produced = count - static_cast<int>(mZStream->avail_out);
    out.SetLength(produced);
    mTotal += produced;
    return produced > 0 ? produced : -1;
}

void GFlateDecode::Rewind()
{
    if (mState == 1)
        inflateEnd(mZStream);
    // State 0 makes the next Read call Start, which clears the z_stream and reads the source from
    // its beginning.
    mState = 0;
    mTotal = 0;
    mSourceEnded = false;
    mSource->Rewind();
}
