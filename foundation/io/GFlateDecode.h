#pragma once

#include "foundation/io/GFilterInStream.h"

#include <memory>

struct z_stream_s;

// Decompresses zlib-format data (RFC 1950) read from its source. A stream
// that stops before its end ends the output quietly with what was decoded;
// a bad header throws 2455.
class GFlateDecode : public GFilterInStream
{
public:
    explicit GFlateDecode(GInStream& source);
    explicit GFlateDecode(std::unique_ptr<GInStream> source);
    ~GFlateDecode() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;

private:
    void Start();
    void Finish();
    void FeedNextPiece();

    int mState = 0; // 0 not started, 1 inflating, 2 finished
    z_stream_s* mZStream;
    GBuffer mInput;
    int mTotal = 0;
    bool mSourceEnded = false;
};
