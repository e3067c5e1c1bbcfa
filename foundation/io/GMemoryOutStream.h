#pragma once

#include "foundation/io/GOutStream.h"

// Appends everything written to a buffer. It cannot be rewound or skipped.
class GMemoryOutStream : public GOutStream
{
public:
    // Appends to a borrowed buffer without emptying it first.
    explicit GMemoryOutStream(GBuffer& target);
    // Appends to a buffer that it adopts and deletes.
    explicit GMemoryOutStream(GBuffer* target);
    ~GMemoryOutStream() override;

    int Write(const GBuffer& data) override;

private:
    GBuffer* mTarget;
    bool mOwned;
};
