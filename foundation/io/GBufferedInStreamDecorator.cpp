/*
 * Serves a source's bytes from memory, one chunk at a time, and keeps the chunk before it for
 * put-back. mBegin, mCursor and mEnd point into the storage of mCurrent, so code that swaps or
 * replaces that chunk must set them again. When a put-back crosses into the older chunk, the two
 * buffers change places and mInPrevious records it until Read swaps them back. mMarkCount holds
 * the distance from the mark to the read position, or -1 without a mark.
 */
#include "foundation/io/GBufferedInStreamDecorator.h"

#include "foundation/io/detail/BufferHelpers.h"

#include <algorithm>

using GStreamDetail::EmptyBuffer;

// A chunk size below 1 becomes 1, because a source asked for no bytes would seem to have ended.
GBufferedInStreamDecorator::GBufferedInStreamDecorator(GInStream& source, int chunkSize)
    : mChunkSize(chunkSize > 0 ? chunkSize : 1), mSource(&source), mOwnsSource(false)
{
}

GBufferedInStreamDecorator::GBufferedInStreamDecorator(std::unique_ptr<GInStream> source, int chunkSize)
    : mChunkSize(chunkSize > 0 ? chunkSize : 1), mSource(source.release()), mOwnsSource(true)
{
}

GBufferedInStreamDecorator::GBufferedInStreamDecorator(const GBufferedInStreamDecorator& other)
    : GBufferedInStream(other), mChunkSize(other.mChunkSize), mSource(nullptr), mOwnsSource(true),
      mInPrevious(other.mInPrevious), mMarkCount(other.mMarkCount)
{
    mSource = other.mSource != nullptr ? other.mSource->Clone() : nullptr;
    // Deep copies: the clone must not share chunk storage with the original,
    // whose buffers it rotates independently.
    mCurrent.Assign(other.mCurrent.GetData(), other.mCurrent.GetLength());
    mPrevious.Assign(other.mPrevious.GetData(), other.mPrevious.GetLength());
    // The pointers refer to the other object's storage, so the position is carried over as an
    // offset. mSpare is not copied: it only holds bytes in passing during a refill.
    if (other.mCursor != nullptr)
    {
        mBegin = mCurrent.GetData();
        mEnd = mBegin + mCurrent.GetLength();
        mCursor = mBegin + (other.mCursor - other.mBegin);
    }
}

GBufferedInStreamDecorator::~GBufferedInStreamDecorator()
{
    if (mOwnsSource)
        delete mSource;
}

GInStream* GBufferedInStreamDecorator::Clone() const
{
    if (mSource == nullptr)
        return nullptr;
    auto* copy = new GBufferedInStreamDecorator(*this);
    // The copy constructor leaves mSource null when the source returns no clone.
    if (copy->mSource == nullptr)
    {
        // The source cannot be copied, so neither can the decorator.
        delete copy;
        return nullptr;
    }
    return copy;
}

void GBufferedInStreamDecorator::ServeCurrentFromStart()
{
    mBegin = mCurrent.GetData();
    mCursor = mBegin;
    mEnd = mBegin + mCurrent.GetLength();
}

int GBufferedInStreamDecorator::Read(GBuffer& out, int count)
{
    EmptyBuffer(out);
    if (count < 1)
        return -1;
    out.Reserve(count);
    int wanted = count;

    // The rest of the current chunk goes out first. With chunks of 4 bytes, Read(6) delivers one
    // whole chunk and 2 bytes of the next, and the cursor stays at offset 2.
    if (mCursor != nullptr && mEnd - mCursor > 0)
    {
        const int n = static_cast<int>(std::min<long long>(wanted, mEnd - mCursor));
        out.Append(mCursor, n);
        mCursor += n;
        wanted -= n;
    }

    while (wanted > 0)
    {
        if (mInPrevious)
        {
            // Back to the chunk that was current before a put-back crossed
            // into the previous one; it was put back whole.
            mInPrevious = false;
            mCurrent.Swap(mPrevious);
        }
        else
        {
            // The source fills mSpare, not a chunk in use. When it has ended, both chunks and the
            // cursor stay as they were, so put-back still works at the end of the data.
            if (mSource->Read(mSpare, mChunkSize) < 1)
                break;
            // Rotate: previous <- current <- spare; the old previous block is
            // kept in spare for the next fill.
            mPrevious.Swap(mCurrent);
            mCurrent.Swap(mSpare);
            EmptyBuffer(mSpare);
        }
        ServeCurrentFromStart();
        const int n = std::min(wanted, mCurrent.GetLength());
        if (n > 0)
        {
            out.Append(mCursor, n);
            mCursor += n;
            wanted -= n;
        }
    }

    const int delivered = count - wanted;
    if (mMarkCount != -1)
        mMarkCount += delivered;
    return delivered > 0 ? delivered : -1;
}

long long GBufferedInStreamDecorator::Skip(long long count)
{
    if (count <= 0)
        return 0;
    // Within the chunk being served only the cursor moves.
    if (mCursor != nullptr && count <= mEnd - mCursor)
    {
        // The cast cannot overflow: count is no larger than the rest of one chunk, whose length is
        // an int.
        mCursor += count;
        if (mMarkCount != -1)
            mMarkCount += static_cast<int>(count);
        return count;
    }
    // The base method skips by calling Read, which rotates the chunks and advances the mark count.
    return GBufferedInStream::Skip(count);
}

std::string_view GBufferedInStreamDecorator::Peek()
{
    if (mCursor == nullptr || mEnd <= mCursor)
        return {};
    return {mCursor, static_cast<size_t>(mEnd - mCursor)};
}

// Steps back inside the current chunk first, then into the previous one. With chunks of 4 and the
// cursor at offset 2, PutBack(5) takes 2 bytes here and 3 from the previous chunk and returns 5.
// PutBack(10) gets only 2 + 4 and returns 6.
int GBufferedInStreamDecorator::PutBack(int count)
{
    if (count <= 0)
        return 0;

    int result;
    const int available = mCursor != nullptr ? static_cast<int>(mCursor - mBegin) : 0;
    const int back = std::min(count, available);
    if (back > 0)
        mCursor -= back;
    if (count == back)
    {
        result = back;
    }
    else if (mInPrevious)
    {
        // Nothing before the previous chunk is kept.
        result = back;
    }
    else
    {
        const int remaining = count - back;
        // The newer chunk waits in mPrevious. It is put back whole, since the cursor had reached
        // its start, so Read can later serve it from the beginning.
        mCurrent.Swap(mPrevious);
        mBegin = mCurrent.GetData();
        mEnd = mBegin + mCurrent.GetLength();
        mInPrevious = true;
        const int take = std::min(remaining, mCurrent.GetLength());
        if (take > 0)
        {
            mCursor = mEnd - take;
            result = back + take;
        }
        else
        {
            mCursor = mEnd;
            result = back;
        }
    }

    if (mMarkCount != -1)
    {
        mMarkCount -= result;
        // A put-back past the mark forgets the mark. After SetMark and 3 bytes read, putting back
        // 5 gives -2, which becomes -1.
        if (mMarkCount < 0)
            mMarkCount = -1;
    }
    return result;
}

void GBufferedInStreamDecorator::SetMark()
{
    mMarkCount = 0;
}

int GBufferedInStreamDecorator::ReturnToMark()
{
    // Saved first because PutBack changes mMarkCount. At the mark itself the result is 0; if the
    // kept chunks do not reach back far enough, it is less than n.
    const int n = mMarkCount;
    int result = n;
    if (n >= 1)
        result = PutBack(n);
    mMarkCount = -1;
    return result;
}

void GBufferedInStreamDecorator::Rewind()
{
    mSource->Rewind();
    EmptyBuffer(mCurrent);
    EmptyBuffer(mPrevious);
    mInPrevious = false;
    // Null pointers make Read, Peek and PutBack treat the stream as having no chunk yet.
    mCursor = mBegin = mEnd = nullptr;
    mMarkCount = -1;
}
