#pragma once

#include "foundation/io/GInStream.h"

#include <memory>

// Turns the bytes of its source into lower-case hexadecimal text, high digit
// first, optionally closed by the end marker '>'. Read counts digits: an odd
// count is served exactly, the remaining digit comes first in the next Read.
class GHexEncode : public GInStream
{
public:
    GHexEncode(GInStream& source, bool addEndMarker);
    GHexEncode(std::unique_ptr<GInStream> source, bool addEndMarker);
    GHexEncode(const GHexEncode&) = delete;
    GHexEncode& operator=(const GHexEncode&) = delete;
    ~GHexEncode() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;

private:
    GInStream* mSource;
    bool mOwnsSource;
    char mPendingDigit = 0;
    bool mFinished = false;
    bool mAddEndMarker;
    GBuffer mPiece;
    GBuffer mScratch;
};
