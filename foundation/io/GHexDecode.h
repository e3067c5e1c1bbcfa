#pragma once

#include "foundation/io/GInStream.h"

#include <memory>

// Turns hexadecimal text from its source into bytes: white space is skipped,
// '>' ends the data (an odd last digit becomes a high nibble), anything else
// throws 2452. Read counts bytes.
class GHexDecode : public GInStream
{
public:
    explicit GHexDecode(GInStream& source);
    explicit GHexDecode(std::unique_ptr<GInStream> source);
    GHexDecode(const GHexDecode&) = delete;
    GHexDecode& operator=(const GHexDecode&) = delete;
    ~GHexDecode() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;

private:
    GInStream* mSource;
    bool mOwnsSource;
    bool mAtEnd = false;
    GBuffer mPiece;
};
