#pragma once

#include "foundation/io/GBufferedInStream.h"

#include <memory>

// Adds put-back and marks to any input stream by reading it in chunks. The
// chunk being served and the one before it stay available, so put-back and
// marks reach back at most two chunks.
class GBufferedInStreamDecorator : public GBufferedInStream
{
public:
    // Borrows source; the caller keeps it alive longer than the decorator.
    GBufferedInStreamDecorator(GInStream& source, int chunkSize);
    // Takes source over.
    GBufferedInStreamDecorator(std::unique_ptr<GInStream> source, int chunkSize);
    // Owns a clone of other's source; same chunks, position and mark.
    GBufferedInStreamDecorator(const GBufferedInStreamDecorator& other);
    GBufferedInStreamDecorator& operator=(const GBufferedInStreamDecorator&) = delete;
    ~GBufferedInStreamDecorator() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    long long Skip(long long count) override;
    void Rewind() override;
    int PutBack(int count) override;
    void SetMark() override;
    int ReturnToMark() override;
    // The rest of the chunk being served.
    std::string_view Peek() override;

private:
    void ServeCurrentFromStart();

    int mChunkSize;
    GInStream* mSource;
    bool mOwnsSource;
    GBuffer mCurrent;
    GBuffer mPrevious;
    GBuffer mSpare;
    bool mInPrevious = false;
    const char* mCursor = nullptr;
    const char* mBegin = nullptr;
    const char* mEnd = nullptr;
    int mMarkCount = -1;
};
