/*
 * Reads from the source straight into the caller's buffer and unscrambles the bytes there. Each
 * byte is converted by itself, without its position, so the size of a Read does not matter.
 */
#include "foundation/io/GDecryptInStream.h"

#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/ByteScrambler.h"

GDecryptInStream::GDecryptInStream(GInStream& source) : GFilterInStream(source) {}

GDecryptInStream::GDecryptInStream(std::unique_ptr<GInStream> source) : GFilterInStream(std::move(source)) {}

GDecryptInStream::~GDecryptInStream() = default;

GInStream* GDecryptInStream::Clone() const
{
    return nullptr;
}

int GDecryptInStream::Read(GBuffer& out, int count)
{
    const int result = mSource->Read(out, count);
    // The loop goes by the buffer's length, not by result, so an empty buffer with a result of -1
    // passes through unchanged.
    const int length = out.GetLength();
    if (length > 0)
    {
        unsigned char* p = GStreamDetail::PrepareForWriting(out, length);
        for (int i = 0; i < length; ++i)
            p[i] = GStreamDetail::UnscrambleByte(p[i]);
    }
    return result;
}

void GDecryptInStream::Rewind() {}
