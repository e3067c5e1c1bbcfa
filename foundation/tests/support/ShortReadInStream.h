#pragma once

#include "foundation/io/GInStream.h"

#include <string>
#include <vector>

// A pipe-like source for tests: it serves its bytes in short reads whose
// sizes cycle through a list, whatever count the caller asks for. Only the
// end of the bytes gives -1.
class ShortReadInStream : public GInStream
{
public:
    ShortReadInStream(std::string bytes, std::vector<int> readSizes);

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;

    int GetReadCalls() const { return mReadCalls; }

private:
    std::string mBytes;
    std::vector<int> mReadSizes;
    size_t mPosition = 0;
    size_t mNextSize = 0;
    int mReadCalls = 0;
};
