#pragma once

#include "foundation/io/GFilterInStream.h"

#include <memory>

// Undoes the byte scrambler of GEncryptOutStream on what it reads. No
// decryption takes place: the scrambler has no key and protects nothing.
// It cannot be cloned, and Rewind does nothing.
class GDecryptInStream : public GFilterInStream
{
public:
    explicit GDecryptInStream(GInStream& source);
    explicit GDecryptInStream(std::unique_ptr<GInStream> source);
    ~GDecryptInStream() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    void Rewind() override;
};
