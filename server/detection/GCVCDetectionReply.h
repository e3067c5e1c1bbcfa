#pragma once

// The answer to a desktop client's detection request:
// "QCVS;Version=<major>.<minor>;Port=<ports>;IsSupported=<true|false>;".

#include "foundation/core/GBuffer.h"
#include "foundation/core/GRangeList.h"

class GCVCDetectionReply
{
public:
    // The current version, the one port and whether the asker is supported.
    GCVCDetectionReply(int port, bool supported);
    // A record to parse an answer of the named server into: version -1.-1,
    // no port, not supported.
    explicit GCVCDetectionReply(const GBuffer& server);

    // Equal server texts, versions and ports; the supported flag is not
    // compared.
    bool operator==(const GCVCDetectionReply& other) const;

    // False for a record without a server text, another tag, no port list
    // of valid ports, or a version below 1.2 (major 0, or minor below 2).
    // "IsSupported" is taken when present; without it the flag is kept.
    // Never throws on malformed input.
    bool Parse(const GBuffer& text);
    GBuffer ToText() const;

    int GetMajor() const { return mMajor; }
    int GetMinor() const { return mMinor; }
    const GRangeList& GetPorts() const { return mPorts; }
    bool IsSupported() const { return mSupported; }

private:
    GBuffer mServer;
    int mMajor;
    int mMinor;
    GRangeList mPorts;
    bool mSupported;
};
