/*
 * Turns bytes from a buffered source into words, lines, quoted tokens and counted text, working on
 * units of one or two bytes. Setting up the encoding comes first: it consumes a byte-order mark,
 * fixes the unit width and encodes the delimiter sets that the later scans compare with. Text
 * reads take a piece from the source, scan it, hand the token over as a string and put the rest
 * back, so the source's position is the one true position and raw reads can be mixed in. The piece
 * and token buffers are shared scratch space whose contents do not survive from one call to the
 * next.
 */
#include "foundation/io/GBin2TextStream.h"

#include "foundation/errors/GSimpleException.h"
#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using GStreamDetail::Bytes;
using GStreamDetail::EmptyBuffer;

namespace
{
// Pieces: 256 units for reading text, 20 bytes (40 for two-byte units)
// for skipping.
constexpr int kTextPieceUnits = 256;
constexpr int kSkipPieceBytes = 20;
// How far a token is looked for in bytes the source holds in memory before
// the reader falls back to pieces, which bound the token's length.
constexpr int kInPlaceScanBytes = 64 * 1024;

// The quoted-token reader compares these numbers with whole units, so they serve one-byte and
// two-byte text alike.
constexpr unsigned kBackslash = 92;
constexpr unsigned kDoubleQuote = 34;

// The result's length also tells the unit width: "A" in two bytes means two-byte units.
GBuffer Encoded(const char* ascii, GEncoding* encoding)
{
    return GString(ascii).GetBytes(encoding);
}

// 1 for every byte that is not printable ASCII or tab.
struct NotPlainTable
{
    // Holds 0 or 1 rather than a bool test, so that the scan can OR the entries together without a
    // branch per byte.
    unsigned char value[256];
    constexpr NotPlainTable() : value()
    {
        for (int b = 0; b < 256; ++b)
            value[b] = (b >= 0x20 && b <= 0x7E) || b == '\t' ? 0 : 1;
    }
};
constexpr NotPlainTable kNotPlain{};

// The bound on one token; kept apart from the reading loops.
constexpr int kTokenTooLongID = 40290;
// Throws only above the limit: a token of exactly kMaxTokenBytes passes. The callers check once
// per piece, not per unit, which keeps the cost out of the inner loops.
void CheckTokenLength(const GBuffer& token)
{
    if (token.GetLength() > GBin2TextStream::kMaxTokenBytes)
        throw GSimpleException(kTokenTooLongID);
}
} // namespace

bool GBin2TextStream::UnitSet::Contains(unsigned unit) const
{
    // Units below 256 are answered by the table at once; wider ones need a linear search, which
    // stays cheap because delimiter sets are short.
    if (unit < 256)
        return small[unit];
    return std::find(large.begin(), large.end(), static_cast<std::uint16_t>(unit)) != large.end();
}

// The encoded set must come from the stream's own encoding and width, or its units will not
// compare equal to those read. Everything is cleared first because the reader's member sets are
// built again whenever the encoding changes.
void GBin2TextStream::UnitSet::Build(const GBuffer& encoded, int unitWidth)
{
    std::fill(std::begin(small), std::end(small), false);
    large.clear();
    fewCount = 0;
    bool fewOnly = unitWidth == 1;
    const unsigned char* p = Bytes(encoded);
    const int units = encoded.GetLength() / unitWidth;
    for (int i = 0; i < units; ++i)
    {
        unsigned unit = p[i];
        if (unitWidth == 2)
        {
            // Loaded in the machine's order, which is also the order the pieces have after
            // PrepareUnits.
            std::uint16_t u;
            std::memcpy(&u, p + 2 * i, 2);
            unit = u;
        }
        if (unit < 256)
        {
            // Duplicates take no place. Blank, tab, LF and CR fill the four places exactly; a
            // fifth distinct unit clears fewOnly, the count drops to 0 below, and scans of that
            // set go byte by byte.
            if (!small[unit] && fewOnly)
            {
                if (fewCount < kFewUnits)
                    few[fewCount++] = static_cast<unsigned char>(unit);
                else
                    fewOnly = false;
            }
            small[unit] = true;
        }
        else
        {
            large.push_back(static_cast<std::uint16_t>(unit));
        }
    }
    if (!fewOnly)
        fewCount = 0;
    // Unused places repeat the first unit, so that a block compares with
    // all of them.
    for (int k = 0; k < kFewUnits; ++k)
        std::fill(std::begin(fewBlocks[k]), std::end(fewBlocks[k]), few[k < fewCount ? k : 0]);
}

// The plainness flag is only ORed into, so it can gather over several pieces of one token; the
// caller must start it at 0. Bytes from the hit onwards do not affect it, because they are not
// part of the token.
int GBin2TextStream::FindInPiece(const UnitSet& set, const unsigned char* p, int units, unsigned& notPlain)
{
    int i = 0;
#if defined(__SSE2__)
    if (set.fewCount > 0)
    {
        // 16 units at a time: compare with each unit of the set; bytes below
        // blank (signed, so also 0x80 and up) other than tab, and DEL, are
        // not plain.
        __m128i members[UnitSet::kFewUnits];
        for (int k = 0; k < UnitSet::kFewUnits; ++k)
            members[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(set.fewBlocks[k]));
        // The comparison is signed: 0x80 counts as -128 and so falls below blank, which catches
        // non-ASCII bytes with the same test as control characters.
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i del = _mm_set1_epi8(0x7F);
        auto hitsIn = [&](__m128i v)
        {
            return static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, members[0]), _mm_cmpeq_epi8(v, members[1])),
                             _mm_or_si128(_mm_cmpeq_epi8(v, members[2]), _mm_cmpeq_epi8(v, members[3])))));
        };
        auto oddsIn = [&](__m128i v)
        {
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), _mm_cmplt_epi8(v, blank)), _mm_cmpeq_epi8(v, del))));
        };
        // 32 units a round halves the branches on lines of typical length.
        for (; units - i >= 32; i += 32)
        {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
            // Bit k stands for byte k of the round; the upper 16 bytes move to bits 16 to 31, so
            // the lowest set bit is the earliest hit.
            const unsigned hits = hitsIn(low) | (hitsIn(high) << 16);
            const unsigned odds = oddsIn(low) | (oddsIn(high) << 16);
            if (hits != 0)
            {
                const int first = __builtin_ctz(hits);
                // Keeps only the bits before the hit: with first = 5 the mask is 31, bits 0 to 4.
                // The bit count before it needs a nonzero argument, hence the test on hits.
                notPlain |= (odds & ((1u << first) - 1)) != 0 ? 1 : 0;
                return i + first;
            }
            notPlain |= odds != 0 ? 1 : 0;
        }
        // Runs at most once, for a remainder of 16 to 31 units. Of 55 units, 32 go in the loop
        // above, 16 here and 7 in the loop below.
        for (; units - i >= 16; i += 16)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const unsigned hits = hitsIn(v);
            const unsigned odds = oddsIn(v);
            if (hits != 0)
            {
                const int first = __builtin_ctz(hits);
                notPlain |= (odds & ((1u << first) - 1)) != 0 ? 1 : 0;
                return i + first;
            }
            notPlain |= odds != 0 ? 1 : 0;
        }
    }
#endif
    // Takes the tail, and the whole piece when the set has no block form or SSE2 is not available.
    for (; i < units; ++i)
    {
        if (set.small[p[i]])
            return i;
        notPlain |= kNotPlain.value[p[i]];
    }
    return -1;
}

// The source stays the caller's and must outlive the reader. Construction already reads from it: a
// byte-order mark at the current position is gone afterwards.
GBin2TextStream::GBin2TextStream(GBufferedInStream& source, GEncoding* encoding)
    : mSource(&source), mOwnsSource(false)
{
    SetUpEncoding(encoding);
}

GBin2TextStream::GBin2TextStream(std::unique_ptr<GBufferedInStream> source, GEncoding* encoding)
    : mSource(source.release()), mOwnsSource(true)
{
    SetUpEncoding(encoding);
}

GBin2TextStream::~GBin2TextStream()
{
    if (mOwnsSource)
        delete mSource;
}

GInStream* GBin2TextStream::Clone() const
{
    return nullptr;
}

int GBin2TextStream::Read(GBuffer& out, int count)
{
    return mSource->Read(out, count);
}

void GBin2TextStream::Rewind() {}

int GBin2TextStream::PutBack(int count)
{
    return mSource->PutBack(count);
}

void GBin2TextStream::SetMark()
{
    mSource->SetMark();
}

// The encoding and the window of validated bytes are left as they are. A window position that no
// longer fits does no harm, since its bytes are compared before they are relied on.
int GBin2TextStream::ReturnToMark()
{
    return mSource->ReturnToMark();
}

// Encodings are compared by pointer. Setting the current one again reads nothing, so a byte-order
// mark at this position would then stay in the text.
void GBin2TextStream::SetEncoding(GEncoding* encoding)
{
    if (encoding != mEncoding)
        SetUpEncoding(encoding);
}

// Bytes that turn out not to be a mark are put back, even when the data ends after one or two of
// them. All state derived from the encoding is rebuilt at the end, so no set or flag of the
// previous encoding remains.
void GBin2TextStream::SetUpEncoding(GEncoding* encoding)
{
    mEncoding = encoding;
    mSwapBytes = false;
    GBuffer& head = mUnitBuffer;
    if (encoding != nullptr)
    {
        mUnitWidth = Encoded("A", encoding).GetLength() == 2 ? 2 : 1;
        if (mUnitWidth == 2)
        {
            // The width is already known here, so a mark only decides the byte order. Without one,
            // units are taken in the machine's order.
            const int got = mSource->Read(head, 2);
            if (got >= 1)
            {
                const unsigned char* b = Bytes(head);
                if (got == 2 && b[0] == 0xFF && b[1] == 0xFE)
                {
                }
                else if (got == 2 && b[0] == 0xFE && b[1] == 0xFF)
                {
                    mSwapBytes = true;
                }
                else
                {
                    mSource->PutBack(got);
                }
            }
        }
        else if (encoding == GUTF8Encoding::GetInstance())
        {
            const int got = mSource->Read(head, 3);
            if (got >= 1)
            {
                const unsigned char* b = Bytes(head);
                if (!(got == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF))
                    mSource->PutBack(got);
            }
        }
    }
    else
    {
        mUnitWidth = 1;
        // Two bytes settle both UTF-16 marks. Anything else goes back before three bytes are read,
        // so that the UTF-8 test starts at the same first byte.
        const int got = mSource->Read(head, 2);
        const unsigned char* b = Bytes(head);
        if (got < 1)
        {
            mEncoding = GPlatformEncoding::GetSystemEncoding();
        }
        else if (got == 2 && b[0] == 0xFF && b[1] == 0xFE)
        {
            mEncoding = GUnicodeEncoding::GetInstance();
            mUnitWidth = 2;
        }
        else if (got == 2 && b[0] == 0xFE && b[1] == 0xFF)
        {
            mEncoding = GUnicodeEncoding::GetInstance();
            mUnitWidth = 2;
            mSwapBytes = true;
        }
        else
        {
            mSource->PutBack(got);
            const int got3 = mSource->Read(head, 3);
            const unsigned char* c = Bytes(head);
            if (got3 == 3 && c[0] == 0xEF && c[1] == 0xBB && c[2] == 0xBF)
            {
                mEncoding = GUTF8Encoding::GetInstance();
            }
            else
            {
                mEncoding = GPlatformEncoding::GetSystemEncoding();
                if (got3 > 0)
                    mSource->PutBack(got3);
            }
        }
    }
    mWideUnits = mUnitWidth == 2;

    // These need the final encoding and unit width, so they come after every branch of the
    // detection.
    mWhiteSpace = Encoded(" \t\n\r", mEncoding);
    mBlanks = Encoded(" \t", mEncoding);
    mLineEnds = Encoded("\n\r", mEncoding);
    mQuote = Encoded("\"", mEncoding);
    mCR = Encoded("\r", mEncoding);
    mLF = Encoded("\n", mEncoding);
    mWhiteSpaceSet.Build(mWhiteSpace, mUnitWidth);
    mBlankSet.Build(mBlanks, mUnitWidth);
    mLineEndSet.Build(mLineEnds, mUnitWidth);
    // When the encoding yields less than one unit for the character, the ASCII number is used,
    // which also keeps UnitAt from reading past the buffer.
    mCRUnit = mCR.GetLength() >= mUnitWidth ? UnitAt(mCR, 0) : 13;
    mLFUnit = mLF.GetLength() >= mUnitWidth ? UnitAt(mLF, 0) : 10;
    mQuoteUnit = mQuote.GetLength() >= mUnitWidth ? UnitAt(mQuote, 0) : kDoubleQuote;

    // The window relies on recognising UTF-8 continuation bytes, so other encodings do without it.
    // It is emptied because its bytes were validated under the previous setup.
    mUseWindow = mEncoding != nullptr && mEncoding == GUTF8Encoding::GetInstance();
    mValidWindow.SetLength(0);
    mWindowAt = 0;
    mPlainASCIIIsValid = false;
    if (mUnitWidth == 1 && mEncoding != nullptr)
    {
        // Tests tab and the 95 characters from 0x20 to 0x7E in one go. If the encoding accepts
        // them, lines of only such bytes skip the validity test later; for two-byte units the flag
        // stays false.
        GBuffer probe;
        probe += '\t';
        for (int b = 0x20; b <= 0x7E; ++b)
            probe += static_cast<char>(b);
        mPlainASCIIIsValid = mEncoding->IsValid(probe);
    }
}

// The index counts units, not bytes, and is not checked. Two-byte pieces must have gone through
// PrepareUnits first.
unsigned GBin2TextStream::UnitAt(const GBuffer& piece, int index) const
{
    const unsigned char* p = Bytes(piece);
    if (mUnitWidth == 1)
        return p[index];
    std::uint16_t u;
    std::memcpy(&u, p + 2 * index, 2);
    return u;
}

void GBin2TextStream::AppendUnit(GBuffer& to, unsigned unit) const
{
    if (mUnitWidth == 1)
        to += static_cast<char>(unit);
    else
        to.AppendWideChar(static_cast<unsigned short>(unit));
}

// An odd last byte is neither swapped nor counted: 7 bytes give 3 units. Call it once per piece,
// since a second call would swap the bytes back. Swapping changes only this buffer; putting back
// works by count.
int GBin2TextStream::PrepareUnits(GBuffer& piece, int got)
{
    if (mUnitWidth == 1)
        return got;
    const int units = got / 2;
    if (mSwapBytes && units > 0)
    {
        unsigned char* p = GStreamDetail::PrepareForWriting(piece, piece.GetLength());
        for (int i = 0; i < units; ++i)
            std::swap(p[2 * i], p[2 * i + 1]);
    }
    return units;
}

// On a short read the unit is left untouched and the bytes stay consumed, so callers compare the
// result with mUnitWidth before using it and decide themselves about putting back.
int GBin2TextStream::ReadUnit(unsigned& unit)
{
    const int got = mSource->Read(mUnitBuffer, mUnitWidth);
    if (got == mUnitWidth)
    {
        PrepareUnits(mUnitBuffer, got);
        unit = UnitAt(mUnitBuffer, 0);
    }
    return got;
}

// The source does not move until the token's end is certain, so each early false lets ReadUpToSet
// start over from the same position.
bool GBin2TextStream::ReadUpToSetInPlace(const UnitSet& set, GString& out, bool* lineEnd)
{
    const std::string_view view = mSource->Peek();
    if (view.empty())
        return false;
    const int size = static_cast<int>(std::min<size_t>(view.size(), kInPlaceScanBytes));
    const auto* bytes = reinterpret_cast<const unsigned char*>(view.data());
    unsigned notPlain = 0;
    const int found = FindInPiece(set, bytes, size, notPlain);
    if (found < 0)
        return false;
    int used = found;
    if (lineEnd != nullptr)
    {
        // A CR as the last byte at hand may be the first half of CR LF.
        if (bytes[found] == mCRUnit)
        {
            if (found + 1 >= size)
                return false;
            // For "ab", CR, LF, "cd" the hit is at 2: two bytes become the text and four are
            // skipped.
            used = found + (bytes[found + 1] == mLFUnit ? 2 : 1);
        }
        else
        {
            used = found + 1;
        }
        *lineEnd = true;
    }
    // Only the token is copied; it becomes the text without a second copy.
    mTokenBuffer.Assign(view.data(), found);
    // Comes after the copy, because the view refers to memory held by the source.
    mSource->Skip(used);
    // The cheap test comes first. Bytes that are not valid in the encoding give an empty text, yet
    // they are consumed and the call still returns true.
    const bool valid =
        mEncoding != nullptr && ((mPlainASCIIIsValid && notPlain == 0) || mEncoding->IsValid(mTokenBuffer));
    if (valid)
        out.Assign(std::move(mTokenBuffer), mEncoding);
    else
        out.Clear();
    return true;
}

bool GBin2TextStream::ReadUpToSet(const UnitSet& set, GString& out, bool* lineEnd)
{
    // One-byte units need no preparing: look for the token where the source
    // keeps it.
    if (mUnitWidth == 1 && ReadUpToSetInPlace(set, out, lineEnd))
        return true;
    GBuffer& accumulator = mTokenBuffer;
    EmptyBuffer(accumulator);
    bool result = false;
    bool consumedLineEnd = false;
    bool fromPiece = false;
    bool knownValid = false;
    // Starting at 1 for two-byte units keeps the plain-ASCII shortcut from applying to them, since
    // their loop does not track plainness.
    unsigned notPlain = mUnitWidth == 1 ? 0 : 1;
    for (;;)
    {
        const int got = mSource->Read(mPieceBuffer, kTextPieceUnits * mUnitWidth);
        if (got < 1)
            break;
        // Any data counts as success: an empty token before a delimiter returns true, and so does
        // a last token that ends with the data instead of a delimiter.
        result = true;
        // With two-byte units an odd last byte is dropped.
        const int units = PrepareUnits(mPieceBuffer, got);
        int found = -1;
        if (mUnitWidth == 1)
        {
            found = FindInPiece(set, Bytes(mPieceBuffer), units, notPlain);
        }
        else
        {
            for (int i = 0; i < units; ++i)
            {
                if (set.Contains(UnitAt(mPieceBuffer, i)))
                {
                    found = i;
                    break;
                }
            }
        }
        if (found < 0)
        {
            accumulator.Append(mPieceBuffer.GetData(), units * mUnitWidth);
            CheckTokenLength(accumulator);
            continue;
        }
        int used = found;
        if (lineEnd != nullptr)
        {
            // The line end is in this piece: CR LF, a lone CR or LF. A CR at
            // the piece's end is left to the caller, which reads on.
            const unsigned unit = UnitAt(mPieceBuffer, found);
            if (unit != mCRUnit)
            {
                used = found + 1;
                consumedLineEnd = true;
            }
            else if (found + 1 < units)
            {
                used = found + (UnitAt(mPieceBuffer, found + 1) == mLFUnit ? 2 : 1);
                consumedLineEnd = true;
            }
        }
        // With 256 one-byte units read, a hit at 10 and CR LF consumed, used is 12 and 244 bytes
        // go back. An odd last byte goes back too, as got still includes it.
        mSource->PutBack(got - used * mUnitWidth);
        if (accumulator.GetLength() == 0)
        {
            // A plain line needs no check; it only moves the window along.
            if (mUseWindow)
                knownValid = notPlain == 0 ? MatchesWindow(Bytes(mPieceBuffer), found, used)
                                           : IsKnownValid(Bytes(mPieceBuffer), got, found, used);
            // The whole text came in one piece: the piece becomes the text, and
            // the text's old storage holds the next piece.
            mPieceBuffer.SetLength(found * mUnitWidth);
            fromPiece = true;
        }
        else
        {
            accumulator.Append(mPieceBuffer.GetData(), found * mUnitWidth);
        }
        break;
    }
    if (lineEnd != nullptr)
        *lineEnd = consumedLineEnd;
    GBuffer& text = fromPiece ? mPieceBuffer : accumulator;
    // Ordered by cost: the full test runs only when neither plain ASCII nor the window has settled
    // the matter.
    const bool valid = mEncoding != nullptr &&
                       ((mPlainASCIIIsValid && notPlain == 0) || knownValid || mEncoding->IsValid(text));
    if (valid)
        out.Assign(std::move(text), mEncoding);
    else
        out.Clear();
    return result;
}

// Equal bytes between character boundaries of validated text are valid as well, so a memory
// compare replaces decoding. A miss leaves the position unchanged.
bool GBin2TextStream::MatchesWindow(const unsigned char* piece, int found, int used)
{
    auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    const int size = mValidWindow.GetLength();
    const int at = mWindowAt;
    const unsigned char* const window = Bytes(mValidWindow);
    // Both ends of the span must be character boundaries of the window.
    if (at < 0 || at > size - found || (at < size && continuation(window[at])) ||
        (at + found < size && continuation(window[at + found])))
        return false;
    // At least the found bytes are compared, as the test above made sure they fit. With a window
    // of 100 bytes, position 20, a line of 10 and CR LF, 12 bytes are compared and the position
    // becomes 32.
    const int compared = std::min(used, size - at);
    if (std::memcmp(window + at, piece, static_cast<size_t>(compared)) != 0)
        return false;
    // Where the source stands now, if the consumed line end matched too.
    mWindowAt = compared == used ? at + used : size;
    return true;
}

// False means only "not known": the caller then validates its own text.
bool GBin2TextStream::IsKnownValid(const unsigned char* piece, int got, int found, int used)
{
    if (MatchesWindow(piece, found, used))
        return true;
    // The piece up to its last ASCII byte ends at a character boundary.
    int end = got;
    // A piece can cut a character in two. Dropping trailing non-ASCII bytes avoids calling the
    // piece invalid for that: "ab" followed by a lone 0xC3 is cut to 2 bytes.
    while (end > 0 && piece[end - 1] >= 0x80)
        --end;
    mValidWindow.Assign(piece, end);
    mWindowAt = 0;
    // A bad byte in a later line also fails the whole piece. The window is then emptied, and this
    // line is judged on its own.
    if (end < found || !mEncoding->IsValid(mValidWindow))
    {
        mValidWindow.SetLength(0);
        return false;
    }
    return MatchesWindow(piece, found, used);
}

// Small pieces keep the put-back short when the run ends soon. The first unit outside the set
// stays unread, and a return of 0 can mean either no match or no data.
int GBin2TextStream::SkipSet(const UnitSet& set)
{
    int count = 0;
    for (;;)
    {
        const int got = mSource->Read(mPieceBuffer, kSkipPieceBytes * mUnitWidth);
        if (got < 1)
            break;
        const int units = PrepareUnits(mPieceBuffer, got);
        int stop = -1;
        for (int i = 0; i < units; ++i)
        {
            if (!set.Contains(UnitAt(mPieceBuffer, i)))
            {
                stop = i;
                break;
            }
        }
        if (stop < 0)
        {
            count += units;
            continue;
        }
        count += stop;
        mSource->PutBack(got - stop * mUnitWidth);
        break;
    }
    return count;
}

int GBin2TextStream::SkipWhitespace(bool includeLineEnds)
{
    return SkipSet(includeLineEnds ? mWhiteSpaceSet : mBlankSet);
}

// The set is encoded and built on each call; the fixed white-space sets are kept ready instead.
int GBin2TextStream::SkipCharacters(const GString& set)
{
    UnitSet units;
    units.Build(set.GetBytes(mEncoding), mUnitWidth);
    return SkipSet(units);
}

// The white space after the word stays unread; the next call skips it.
bool GBin2TextStream::ReadWord(GString& out)
{
    SkipSet(mWhiteSpaceSet);
    return ReadUpToSet(mWhiteSpaceSet, out);
}

bool GBin2TextStream::ReadUpTo(const GString& delimiters, GString& out)
{
    UnitSet units;
    units.Build(delimiters.GetBytes(mEncoding), mUnitWidth);
    return ReadUpToSet(units, out);
}

bool GBin2TextStream::ReadLine(GString& out)
{
    bool lineEnd = false;
    bool result = ReadUpToSet(mLineEndSet, out, &lineEnd);
    if (lineEnd)
        return result;
    unsigned unit = 0;
    // Reached when a CR was the last unit of a piece, or when the data ended. The CR is still
    // unread, so it is taken here together with a following LF.
    const int got = ReadUnit(unit);
    if (got == mUnitWidth && unit == mCRUnit)
    {
        // CR LF is one line end; a lone CR is one too.
        unsigned next = 0;
        const int gotNext = ReadUnit(next);
        // A unit other than LF belongs to the next line and goes back; so does a partial unit.
        if (gotNext > 0 && !(gotNext == mUnitWidth && next == mLFUnit))
            mSource->PutBack(gotNext);
        result = true;
    }
    // Otherwise the LF (or a partial unit at the end) is consumed.
    return result;
}

// Without an opening quote the text is empty and the position unchanged. A token that is not
// closed consumes the rest of the data, and the text gathered so far is delivered along with
// false.
bool GBin2TextStream::ReadQuotedString(GString& out)
{
    out.Clear();
    unsigned unit = 0;
    const int got = ReadUnit(unit);
    if (got != mUnitWidth)
        return false;
    if (unit != mQuoteUnit)
    {
        mSource->PutBack(got);
        return false;
    }

    EmptyBuffer(mTokenBuffer);
    bool result = false;
    bool escaped = false; // a backslash ended the previous piece
    bool done = false;
    while (!done)
    {
        const int gotPiece = mSource->Read(mPieceBuffer, kTextPieceUnits * mUnitWidth);
        if (gotPiece < 1)
            break;
        const int units = PrepareUnits(mPieceBuffer, gotPiece);
        CheckTokenLength(mTokenBuffer);
        for (int i = 0; i < units; ++i)
        {
            const unsigned u = UnitAt(mPieceBuffer, i);
            // Handled before the quote test, so an escaped quote does not end the token. The flag
            // lives outside the loops because the escaped unit may be the first of the next piece.
            if (escaped)
            {
                escaped = false;
                switch (u)
                {
                case kDoubleQuote:
                case 39:
                case kBackslash:
                    AppendUnit(mTokenBuffer, u);
                    break;
                case 't':
                    AppendUnit(mTokenBuffer, 9);
                    break;
                case 'n':
                    // The escape becomes the platform's line end, which can be CR, LF or both in
                    // that order, so one escape may add two units.
                    if (GetPlatformLineEndCR() == 1)
                        AppendUnit(mTokenBuffer, 13);
                    if (GetPlatformLineEndLF())
                        AppendUnit(mTokenBuffer, 10);
                    break;
                default:
                    // An unknown escape is kept whole: a backslash and q stay two units.
                    AppendUnit(mTokenBuffer, kBackslash);
                    AppendUnit(mTokenBuffer, u);
                    break;
                }
            }
            else if (u == kBackslash)
            {
                escaped = true;
            }
            else if (u == kDoubleQuote)
            {
                // The closing quote is consumed but not stored. With 256 bytes read and the quote
                // at index 9, 246 go back.
                mSource->PutBack(gotPiece - (i + 1) * mUnitWidth);
                result = true;
                done = true;
                break;
            }
            else if (mUnitWidth == 1)
            {
                // A run of plain bytes goes over in one piece.
                const unsigned char* p = Bytes(mPieceBuffer);
                int end = i + 1;
                while (end < units && p[end] != kBackslash && p[end] != kDoubleQuote)
                    ++end;
                mTokenBuffer.Append(p + i, end - i);
                // Steps to the last unit copied, as the loop's increment moves on to the backslash
                // or quote that ended the run.
                i = end - 1;
            }
            else
            {
                AppendUnit(mTokenBuffer, u);
            }
        }
    }
    // The data ended right after a backslash: it stays in the text.
    if (escaped)
        AppendUnit(mTokenBuffer, kBackslash);
    out.Assign(std::move(mTokenBuffer), mEncoding);
    return result;
}

int GBin2TextStream::ReadCharacters(int count, GString& out)
{
    // Computed in 64 bits because doubling a large count would overflow an int. A count of zero or
    // less gives -1 without reading.
    const long long want = static_cast<long long>(count) * mUnitWidth;
    if (want < 1)
        return -1;
    // The cap is even, so a capped request still asks for whole two-byte units.
    const int got = mSource->Read(mPieceBuffer, static_cast<int>(std::min<long long>(want, 0x7FFFFFF0)));
    if (got < 1)
        return -1;
    const int units = PrepareUnits(mPieceBuffer, got);
    mPieceBuffer.SetLength(units * mUnitWidth);
    GBuffer bytes;
    // Hands the piece's storage to the text instead of copying it. Near the end of the data fewer
    // units than asked for are returned.
    bytes.Swap(mPieceBuffer);
    out.Assign(std::move(bytes), mEncoding);
    return units;
}
