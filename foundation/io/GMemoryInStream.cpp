/*
 * Serves reads from bytes already in memory by moving an integer position over one buffer. Data()
 * picks that buffer: each constructor leaves exactly one of mBorrowed and mShared set, and the
 * rest of the code relies on it. SetMark and ReturnToMark work as a pair, and a mark is used up by
 * the return or dropped by Rewind.
 */
#include "foundation/io/GMemoryInStream.h"

#include "foundation/io/detail/BufferHelpers.h"

#include <algorithm>

GMemoryInStream::GMemoryInStream(const GBuffer& buffer) : mBorrowed(&buffer) {}

// A null pointer becomes an empty buffer, so that Data() has something to refer to.
GMemoryInStream::GMemoryInStream(GBuffer* buffer)
    : mShared(buffer != nullptr ? std::shared_ptr<GBuffer>(buffer) : std::make_shared<GBuffer>())
{
}

GMemoryInStream::GMemoryInStream(const GMemoryInStream& other)
    : GBufferedInStream(other), mShared(other.mShared), mPosition(other.mPosition), mMark(other.mMark)
{
    if (other.mBorrowed != nullptr)
    {
        // A copy must not depend on the caller's buffer. The copy goes through
        // the byte constructor because copying a borrowed GBuffer would borrow
        // the same bytes again.
        mShared = std::make_shared<GBuffer>(other.mBorrowed->GetData(), other.mBorrowed->GetLength());
    }
}

GMemoryInStream::~GMemoryInStream() = default;

GInStream* GMemoryInStream::Clone() const
{
    return new GMemoryInStream(*this);
}

int GMemoryInStream::GetSize() const
{
    return Data().GetLength();
}

int GMemoryInStream::Read(GBuffer& out, int count)
{
    const GBuffer& data = Data();
    const int n = std::min(count, data.GetLength() - mPosition);
    // A count of zero or less gives -1 too, just like the end of the data. With 10 bytes and
    // position 8, a request for 5 delivers 2.
    if (n <= 0)
    {
        GStreamDetail::EmptyBuffer(out);
        return -1;
    }
    out.Assign(data.GetData() + mPosition, n);
    mPosition += n;
    return n;
}

long long GMemoryInStream::Skip(long long count)
{
    const long long n = std::min<long long>(count, Data().GetLength() - mPosition);
    if (n <= 0)
        return 0;
    mPosition += static_cast<int>(n);
    return n;
}

std::string_view GMemoryInStream::Peek()
{
    const GBuffer& data = Data();
    if (mPosition >= data.GetLength())
        return {};
    // The view points into the buffer itself and the position stays put.
    return {data.GetData() + mPosition, static_cast<size_t>(data.GetLength() - mPosition)};
}

void GMemoryInStream::Rewind()
{
    mPosition = 0;
    mMark = -1;
}

int GMemoryInStream::PutBack(int count)
{
    if (count <= 0)
        return 0;
    const int back = std::min(count, mPosition);
    mPosition -= back;
    return back;
}

void GMemoryInStream::SetMark()
{
    mMark = mPosition;
}

int GMemoryInStream::ReturnToMark()
{
    if (mMark < 0)
        return -1;
    // Negative when PutBack went in front of the mark: mark 6 and position 4 give -2.
    const int back = mPosition - mMark;
    mPosition = mMark;
    mMark = -1;
    return back;
}
