/*
 * Decodes hexadecimal text by asking the source for no more characters than the wanted bytes need.
 * DecodeHexText turns each piece into bytes and carries an unpaired digit to the next piece
 * through pending. mAtEnd is set by the source's end or by the end marker and stops further
 * reading until Rewind.
 */
#include "foundation/io/GHexDecode.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/HexDigits.h"

#include <algorithm>
#include <climits>

GHexDecode::GHexDecode(GInStream& source) : GFilterInStream(source) {}

GHexDecode::GHexDecode(std::unique_ptr<GInStream> source) : GFilterInStream(std::move(source)) {}

GHexDecode::~GHexDecode() = default;

GInStream* GHexDecode::Clone() const
{
    GInStream* sourceCopy = mSource->Clone();
    if (sourceCopy == nullptr)
        return nullptr;
    auto* copy = new GHexDecode(std::unique_ptr<GInStream>(sourceCopy));
    // No digit needs copying: a Read that gets all its bytes leaves none over.
    copy->mAtEnd = mAtEnd;
    return copy;
}

int GHexDecode::Read(GBuffer& out, int count)
{
    GStreamDetail::EmptyBuffer(out);
    int decoded = 0;
    int pending = -1;
    while (decoded < count && !mAtEnd)
    {
        // Just enough digits for the bytes still wanted; white space makes a
        // piece decode to fewer and the loop asks again.
        const long long want = 2LL * (count - decoded) - (pending >= 0 ? 1 : 0);
        // For 2 bytes the first request is 4 characters. If they are "4 15", one byte is decoded
        // and 5 is pending, so the next request is 2 * 1 - 1 = 1 character.
        const int got = mSource->Read(mPiece, static_cast<int>(std::min<long long>(want, INT_MAX / 2)));
        if (got < 1)
        {
            mAtEnd = true;
            break;
        }
        // Fetched anew for each piece, as growing the buffer may move it. The extra byte covers a
        // pending digit: 3 new digits with one pending make 2 bytes, and 3 / 2 + 1 is 2.
        unsigned char* w = GStreamDetail::PrepareForWriting(out, decoded + got / 2 + 1) + decoded;
        bool sawEnd = false;
        const int n = GStreamDetail::DecodeHexText(GStreamDetail::Bytes(mPiece), got, pending, w, sawEnd);
        if (n < 0)
        {
            // Bytes decoded earlier in this call are dropped too.
            GStreamDetail::EmptyBuffer(out);
            throw GSimpleException(GMessageID::kInvalidDataToDecode);
        }
        decoded += n;
        out.SetLength(decoded);
        if (sawEnd)
            mAtEnd = true;
    }
    // A digit left without its partner when the source ends is dropped.
    if (decoded == 0)
        return mAtEnd ? -1 : 0;
    return decoded;
}

void GHexDecode::Rewind()
{
    mSource->Rewind();
    // Without this, Read would go on returning -1.
    mAtEnd = false;
}
