#pragma once

// A desktop client's detection request: "QCVC;Version=<major>.<minor>;".

#include "foundation/core/GBuffer.h"

class GCVCDetectionRequest
{
public:
    // The protocol version this server speaks.
    static constexpr int kCurrentMajor = 1;
    static constexpr int kCurrentMinor = 2;

    // With true the current version, else -1 and -1.
    explicit GCVCDetectionRequest(bool current);

    // True for a "QCVC" text whose "Version" has a major above 0 and a minor
    // of 0 or more. The version is kept once "Version" was found, also when
    // the result is false. Never throws on malformed input.
    bool Parse(const GBuffer& text);
    GBuffer ToText() const;

    int GetMajor() const { return mMajor; }
    int GetMinor() const { return mMinor; }

private:
    int mMajor;
    int mMinor;
};

class GString;

// Reads "<major>.<minor>" (or one number for both) as the detection texts
// write versions.
void ParseDetectionVersion(const GString& value, int& outMajor, int& outMinor);
// "<tag>;Version=<major>.<minor>;"
GBuffer StartDetectionText(const char* tag, int major, int minor);
