#pragma once

#include "foundation/io/GFilterInStream.h"

#include <memory>

// Turns hexadecimal text from its source into bytes: white space is skipped,
// '>' ends the data (an odd last digit becomes a high nibble), anything else
// throws 2452. Read counts bytes.
class GHexDecode : public GFilterInStream
{
public:
    explicit GHexDecode(GInStream& source);
    explicit GHexDecode(std::unique_ptr<GInStream> source);
    ~GHexDecode() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;

private:
    bool mAtEnd = false;
    GBuffer mPiece;
};
