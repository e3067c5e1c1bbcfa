#pragma once

#include "foundation/io/GFilterInStream.h"

#include <memory>

// Turns the bytes of its source into lower-case hexadecimal text, high digit
// first, optionally closed by the end marker '>'. Read counts digits: an odd
// count is served exactly, the remaining digit comes first in the next Read.
class GHexEncode : public GFilterInStream
{
public:
    GHexEncode(GInStream& source, bool addEndMarker);
    GHexEncode(std::unique_ptr<GInStream> source, bool addEndMarker);
    ~GHexEncode() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;

private:
    char mPendingDigit = 0;
    bool mFinished = false;
    bool mAddEndMarker;
    GBuffer mPiece;
    GBuffer mScratch;
};
