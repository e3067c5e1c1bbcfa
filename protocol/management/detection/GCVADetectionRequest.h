#pragma once

// The administration application's detection request: its own version, so
// that only a server of the same version answers.

#include "foundation/core/GBuffer.h"

class GCVADetectionRequest
{
public:
    // With true, the version of the running program's application record
    // (-1, -1 when none is installed); with false, -1 and -1.
    explicit GCVADetectionRequest(bool useOwnVersion);

    // "QCVM;MajorVersion=<major>;MinorVersion=<minor>;"
    GBuffer ToText() const;
    // True for a request text with a major version above 0 and a minor
    // version of 0 or more; what was read before a false result is kept.
    bool Parse(const GBuffer& text);

    int mMajor = -1;
    int mMinor = -1;
};
