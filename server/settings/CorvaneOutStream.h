#pragma once

// Writes the configuration file in one atomic rewrite: the preference writer
// hands its outer marker lines over as buffers of their own, and this stream
// puts the configuration file's markers in their place. Bytes are gathered
// in memory so the file gets a few large writes instead of one per token.

#include "foundation/files/GAtomicFileOutStream.h"

class CorvaneOutStream : public GAtomicFileOutStream
{
public:
    using GAtomicFileOutStream::GAtomicFileOutStream;
    ~CorvaneOutStream() override;

    // "#BEGINPREFS" becomes "#BEGINCONFIG", "#ENDPREFS" "#ENDCONFIG".
    int Write(const GBuffer& data) override;
    void Flush() override;
    // Writes what is gathered, then replaces the file. Without it the file
    // stays as it was.
    void Finish();

private:
    GBuffer mPending;
};
