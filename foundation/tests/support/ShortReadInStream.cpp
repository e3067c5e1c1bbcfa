/*
 * Hands out a fixed string in pieces, each the smallest of the caller's count, the next size in
 * the cycle and the bytes left.
 */
#include "support/ShortReadInStream.h"

#include <algorithm>

ShortReadInStream::ShortReadInStream(std::string bytes, std::vector<int> readSizes)
    : mBytes(std::move(bytes)), mReadSizes(std::move(readSizes))
{
    if (mReadSizes.empty())
        mReadSizes.push_back(1);
}

GInStream* ShortReadInStream::Clone() const
{
    return new ShortReadInStream(*this);
}

int ShortReadInStream::Read(GBuffer& out, int count)
{
    ++mReadCalls;
    out.SetLength(0);
    if (count < 1 || mPosition >= mBytes.size())
        return -1;
    // With sizes 1 and 3 and a large count, "abcdef" arrives as "a", "bcd", "e", "f".
    const int step = mReadSizes[mNextSize++ % mReadSizes.size()];
    const size_t n =
        std::min({static_cast<size_t>(count), static_cast<size_t>(step), mBytes.size() - mPosition});
    out.Assign(mBytes.data() + mPosition, static_cast<int>(n));
    mPosition += n;
    return static_cast<int>(n);
}

void ShortReadInStream::Rewind()
{
    // The read-call count is not reset here.
    mPosition = 0;
    mNextSize = 0;
}
