#include "foundation/io/GHexEncode.h"

#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/HexDigits.h"
#include "foundation/io/detail/ReadFully.h"

#include <algorithm>
#include <cstring>

using GStreamDetail::kLowerHexDigits;

namespace
{
// The two digits of every byte value.
struct DigitPairs
{
    char pairs[256][2];
    constexpr DigitPairs() : pairs()
    {
        for (int b = 0; b < 256; ++b)
        {
            pairs[b][0] = kLowerHexDigits[b >> 4];
            pairs[b][1] = kLowerHexDigits[b & 15];
        }
    }
};
constexpr DigitPairs kDigitPairs{};
} // namespace

GHexEncode::GHexEncode(GInStream& source, bool addEndMarker)
    : GFilterInStream(source), mAddEndMarker(addEndMarker)
{
}

GHexEncode::GHexEncode(std::unique_ptr<GInStream> source, bool addEndMarker)
    : GFilterInStream(std::move(source)), mAddEndMarker(addEndMarker)
{
}

GHexEncode::~GHexEncode() = default;

GInStream* GHexEncode::Clone() const
{
    GInStream* sourceCopy = mSource->Clone();
    if (sourceCopy == nullptr)
        return nullptr;
    auto* copy = new GHexEncode(std::unique_ptr<GInStream>(sourceCopy), mAddEndMarker);
    copy->mPendingDigit = mPendingDigit;
    copy->mFinished = mFinished;
    return copy;
}

int GHexEncode::Read(GBuffer& out, int count)
{
    GStreamDetail::EmptyBuffer(out);
    if (mFinished)
        return -1;
    if (count < 1)
        return 0;

    // Ask the source for whole bytes: an odd count takes one digit more (kept
    // for the next Read) or one less when a digit is pending already.
    long long fresh = count;
    if (count % 2 != 0)
        fresh = mPendingDigit != 0 ? count - 1LL : count + 1LL;

    int bytes = 0;
    bool sourceEnded = false;
    if (fresh >= 2)
        bytes =
            GStreamDetail::ReadFully(*mSource, mPiece, static_cast<int>(fresh / 2), mScratch, sourceEnded);

    const long long available = 2LL * bytes + (mPendingDigit != 0 ? 1 : 0);
    int n = static_cast<int>(std::min<long long>(count, available));

    unsigned char* w = GStreamDetail::PrepareForWriting(out, n + 1);
    unsigned char* const start = w;
    int room = n;
    if (room > 0 && mPendingDigit != 0)
    {
        *w++ = static_cast<unsigned char>(mPendingDigit);
        mPendingDigit = 0;
        --room;
    }
    const unsigned char* in = GStreamDetail::Bytes(mPiece);
    // Whole bytes first, two digits each; a last byte that has room for one
    // digit only keeps its low digit for the next Read.
    const int whole = std::min(bytes, room / 2);
    for (int i = 0; i < whole; ++i)
    {
        std::memcpy(w, kDigitPairs.pairs[in[i]], 2);
        w += 2;
    }
    room -= 2 * whole;
    if (room > 0 && whole < bytes)
    {
        const unsigned char b = in[whole];
        *w++ = static_cast<unsigned char>(kLowerHexDigits[b >> 4]);
        mPendingDigit = kLowerHexDigits[b & 15];
    }

    if (sourceEnded)
    {
        if (mAddEndMarker)
        {
            *w++ = '>';
            ++n;
        }
        mFinished = true;
    }
    out.SetLength(static_cast<int>(w - start));

    if (n == 0)
        return mFinished ? -1 : 0;
    return n;
}

void GHexEncode::Rewind()
{
    mSource->Rewind();
    mFinished = false;
    mPendingDigit = 0;
}
