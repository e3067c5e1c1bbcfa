/*
 * Carries a program's version in a detection request, major and minor as separate fields. The
 * constructor can fill in the running program's version, ToText writes it, and Parse accepts a
 * text only if both keys are present and in range.
 */
#include "protocol/management/detection/GCVADetectionRequest.h"

#include "protocol/management/detection/DetectionText.h"

#include "foundation/system/GflApplicationInfo.h"

GCVADetectionRequest::GCVADetectionRequest(bool useOwnVersion)
{
    const GflApplicationInfo* info = useOwnVersion ? GflApplicationInfo::GetInstance() : nullptr;
    // Without application info, or when it is not wanted, both members keep their initial values.
    if (info != nullptr)
    {
        mMajor = info->GetMajorVersion();
        // Detection and version checks compare the minor version in
        // hundredths (1100 for 11), as the server's GetVersion reports it.
        mMinor = info->GetMinorVersionHundredths();
    }
}

GBuffer GCVADetectionRequest::ToText() const
{
    GBuffer text(kDetectionRequestTag);
    text += kDetectionFieldSeparator;
    AppendDetectionField(text, kDetectionMajorVersionKey, mMajor);
    AppendDetectionField(text, kDetectionMinorVersionKey, mMinor);
    return text;
}

bool GCVADetectionRequest::Parse(const GBuffer& text)
{
    GHashTable<GBuffer, GString> pairs;
    if (!ParseDetectionText(text, GBuffer(kDetectionRequestTag), pairs))
        return false;
    const GString* major = pairs.FindValue(GBuffer(kDetectionMajorVersionKey));
    if (major == nullptr)
        return false;
    // Stored before the minor version is checked, so "QCVM;MajorVersion=11;" returns false but
    // leaves mMajor at 11.
    mMajor = major->ToInt();
    if (mMajor <= 0)
        return false;
    const GString* minor = pairs.FindValue(GBuffer(kDetectionMinorVersionKey));
    if (minor == nullptr)
        return false;
    mMinor = minor->ToInt();
    return mMinor >= 0;
}
