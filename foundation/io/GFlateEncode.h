#pragma once

#include "foundation/io/GFilterInStream.h"

#include <memory>

struct z_stream_s;

// Compresses the bytes of its source into the zlib format (RFC 1950) at a
// level of 0 to 9. An empty source gives no bytes at all.
class GFlateEncode : public GFilterInStream
{
public:
    GFlateEncode(GInStream& source, int level);
    GFlateEncode(std::unique_ptr<GInStream> source, int level);
    ~GFlateEncode() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;

private:
    void Start();
    void ReleaseZStream();

    z_stream_s* mZStream = nullptr;
    GBuffer mInput;
    int mState = 0; // 0 more input may follow, 1 the source has ended, 2 finished
    unsigned mLevel;
    int mTotal = 0;
};
