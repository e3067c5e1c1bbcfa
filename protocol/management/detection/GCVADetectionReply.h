#pragma once

// The server's detection reply: the port of its management service.

#include "foundation/core/GBuffer.h"

class GCVADetectionReply
{
public:
    GCVADetectionReply() = default;
    explicit GCVADetectionReply(int port) : mPort(port) {}

    // "QCVS;Port=<port>;"
    GBuffer ToText() const;
    // True for a reply text with a port above 0; the port read is kept
    // also when it is not.
    bool Parse(const GBuffer& text);

    int mPort = -1;
};
