/*
 * Loops over streams in fixed-size pieces until a call delivers nothing. The length and whole-read
 * helpers rewind the stream when done, while copying and comparing start at the current positions
 * and leave the streams where they stop.
 */
#include "foundation/io/StreamUtilities.h"

#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/ReadFully.h"

#include <cstring>

namespace
{
constexpr int kPieceSize = 102400;
}

long long GetStreamLength(GInStream& stream)
{
    long long total = 0;
    for (;;)
    {
        // Counts from the current position, so callers wanting the full length start at the front.
        // A stream of 250000 bytes adds 102400, 102400 and 45200.
        const long long skipped = stream.Skip(kPieceSize);
        if (skipped <= 0)
            break;
        total += skipped;
    }
    stream.Rewind();
    return total;
}

int ReadWholeStream(GInStream& stream, GBuffer& out)
{
    stream.Rewind();
    int total = 0;
    // An empty out takes the first piece directly, which saves a copy. With bytes already in it
    // this would not do, since Read replaces the contents.
    if (out.GetLength() == 0)
    {
        const int got = stream.Read(out, kPieceSize);
        if (got < 1)
        {
            stream.Rewind();
            return 0;
        }
        total = got;
    }
    // A short piece is not the end: only a Read that delivers nothing is.
    GBuffer piece;
    for (;;)
    {
        const int got = stream.Read(piece, kPieceSize);
        if (got < 1)
            break;
        out += piece;
        total += got;
    }
    stream.Rewind();
    return total;
}

long long CopyStream(GInStream& in, GOutStream& out)
{
    GBuffer piece;
    long long total = 0;
    for (;;)
    {
        if (in.Read(piece, kPieceSize) < 1)
            break;
        // Counts what the target reports, not what was read.
        total += out.Write(piece);
    }
    return total;
}

bool CompareStreams(GInStream& a, GInStream& b)
{
    // Each side fills whole pieces, so that streams that deliver the same bytes
    // in differently sized reads still compare equal.
    GBuffer pieceA, pieceB, scratch;
    for (;;)
    {
        bool endedA = false, endedB = false;
        const int gotA = GStreamDetail::ReadFully(a, pieceA, kPieceSize, scratch, endedA);
        const int gotB = GStreamDetail::ReadFully(b, pieceB, kPieceSize, scratch, endedB);
        // Both pieces are full until a stream ends, so unequal counts mean unequal lengths.
        if (gotA != gotB)
            return false;
        if (gotA == 0)
            return true;
        if (std::memcmp(pieceA.GetData(), pieceB.GetData(), static_cast<size_t>(gotA)) != 0)
            return false;
    }
}
