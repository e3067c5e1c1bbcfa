/*
 * Reads and writes a desktop client's detection request, and holds the version reading and text
 * start that the reply uses too. Parse takes the fields from the shared detection-text parser and
 * keeps the version for the caller to compare.
 */
#include "server/detection/GCVCDetectionRequest.h"

#include "protocol/management/detection/DetectionText.h"

namespace
{
constexpr char kDesktopRequestTag[] = "QCVC";
constexpr char kVersionKey[] = "Version";
} // namespace

void ParseDetectionVersion(const GString& value, int& outMajor, int& outMinor)
{
    // "1.2" gives 1 and 2; "3", without a dot, gives 3 for both.
    const int dot = value.Find(GString("."));
    if (dot < 0)
    {
        outMajor = value.ToInt();
        outMinor = outMajor;
        return;
    }
    outMajor = value.Mid(0, dot).ToInt();
    outMinor = value.Mid(dot + 1).ToInt();
}

GBuffer StartDetectionText(const char* tag, int major, int minor)
{
    GBuffer text(tag);
    text += kDetectionFieldSeparator;
    text += kVersionKey;
    text += kDetectionKeyValueSeparator;
    text += GBuffer(major);
    text += '.';
    text += GBuffer(minor);
    // The closing separator lets a caller append its next field directly.
    text += kDetectionFieldSeparator;
    return text;
}

GCVCDetectionRequest::GCVCDetectionRequest(bool current)
    : mMajor(current ? kCurrentMajor : -1), mMinor(current ? kCurrentMinor : -1)
{
}

bool GCVCDetectionRequest::Parse(const GBuffer& text)
{
    GHashTable<GBuffer, GString> pairs;
    if (!ParseDetectionText(text, GBuffer(kDesktopRequestTag), pairs))
        return false;
    const GString* version = pairs.FindValue(GBuffer(kVersionKey));
    if (version == nullptr)
        return false;
    ParseDetectionVersion(*version, mMajor, mMinor);
    // Only the form is judged here: 1.0 or 7.3 is a valid request, and whether that version is
    // supported is for the caller to decide.
    return mMajor > 0 && mMinor >= 0;
}

GBuffer GCVCDetectionRequest::ToText() const
{
    return StartDetectionText(kDesktopRequestTag, mMajor, mMinor);
}
