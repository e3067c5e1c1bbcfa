#pragma once

#include "foundation/io/GOutStream.h"

#include <memory>

// Writes the scrambled form of every byte to its target. Despite the name
// this is no encryption: the scrambler has no key and protects nothing; it
// only keeps stored values from being readable at a glance.
class GEncryptOutStream : public GOutStream
{
public:
    explicit GEncryptOutStream(GOutStream& target);
    explicit GEncryptOutStream(std::unique_ptr<GOutStream> target);
    ~GEncryptOutStream() override;

    // Scrambles a copy of data and writes it; returns the target's result.
    int Write(const GBuffer& data) override;

private:
    GOutStream* mTarget;
    bool mOwnsTarget;
    GBuffer mScratch;
};
