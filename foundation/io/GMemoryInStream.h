#pragma once

#include "foundation/io/GBufferedInStream.h"

#include <memory>

// Reads the bytes of a buffer. The buffer is either borrowed from the caller
// or shared between the stream and its clones; clones share bytes, never the
// position.
class GMemoryInStream : public GBufferedInStream
{
public:
    // Borrows buffer: it must stay alive and unchanged while this stream
    // exists (its clones take copies of the bytes).
    explicit GMemoryInStream(const GBuffer& buffer);
    // Adopts a heap-allocated buffer; the last stream sharing it deletes it.
    explicit GMemoryInStream(GBuffer* buffer);
    GMemoryInStream(const GMemoryInStream& other);
    GMemoryInStream& operator=(const GMemoryInStream&) = delete;
    ~GMemoryInStream() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    long long Skip(long long count) override;
    void Rewind() override;
    int PutBack(int count) override;
    void SetMark() override;
    int ReturnToMark() override;
    std::string_view Peek() override;

    int GetSize() const;

private:
    const GBuffer& Data() const { return mBorrowed != nullptr ? *mBorrowed : *mShared; }

    const GBuffer* mBorrowed = nullptr;
    std::shared_ptr<GBuffer> mShared;
    int mPosition = 0;
    int mMark = -1;
};
