/*
 * Writes the answer to a desktop detection request and reads such an answer back. The answering
 * side builds a record from a port and a flag and calls ToText. The asking side builds one from
 * the server's text and lets Parse fill in the ports, version and flag.
 */
#include "server/detection/GCVCDetectionReply.h"

#include "foundation/text/GUTF8Encoding.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "protocol/management/detection/DetectionText.h"
#include "server/detection/GCVCDetectionRequest.h"
#include "server/net/PortList.h"

namespace
{
constexpr char kVersionKey[] = "Version";
constexpr char kSupportedKey[] = "IsSupported";
constexpr char kTrue[] = "true";
constexpr char kFalse[] = "false";
// The oldest server version a client accepts.
constexpr int kLowestAcceptedMinor = 2;
} // namespace

GCVCDetectionReply::GCVCDetectionReply(int port, bool supported)
    : mMajor(GCVCDetectionRequest::kCurrentMajor), mMinor(GCVCDetectionRequest::kCurrentMinor),
      mSupported(supported)
{
    mPorts.Add(port);
}

GCVCDetectionReply::GCVCDetectionReply(const GBuffer& server)
    : mServer(server), mMajor(-1), mMinor(-1), mSupported(false)
{
}

bool GCVCDetectionReply::operator==(const GCVCDetectionReply& other) const
{
    return mServer == other.mServer && mMajor == other.mMajor && mMinor == other.mMinor &&
           mPorts == other.mPorts;
}

// Fills the members as it goes, so a false result can leave some of them changed: the ports are
// read before the version is checked. Use the record only after true.
bool GCVCDetectionReply::Parse(const GBuffer& text)
{
    if (mServer.GetLength() == 0)
        return false;
    GHashTable<GBuffer, GString> pairs;
    if (!ParseDetectionText(text, GBuffer(kDetectionReplyTag), pairs))
        return false;
    const GString* ports = pairs.FindValue(GBuffer(kDetectionPortKey));
    if (ports == nullptr || !ParsePortList(*ports, mPorts))
        return false;
    const GString* version = pairs.FindValue(GBuffer(kVersionKey));
    if (version == nullptr)
        return false;
    ParseDetectionVersion(*version, mMajor, mMinor);
    // "1.2" and "1.3" pass. "2.0" fails because the minor is tested without regard to the major,
    // while a lone "2" is read as 2.2 and passes.
    if (mMajor <= 0 || mMinor < kLowestAcceptedMinor)
        return false;
    const GString* supported = pairs.FindValue(GBuffer(kSupportedKey));
    // The bytes must match exactly: "True" or "1" clears the flag.
    if (supported != nullptr)
        mSupported = supported->GetBytes(GUTF8Encoding::GetInstance()) == GBuffer(kTrue);
    return true;
}

GBuffer GCVCDetectionReply::ToText() const
{
    // Port 4000 with support gives "QCVS;Version=1.2;Port=4000;IsSupported=true;", with a
    // separator after the last field too.
    GBuffer text = StartDetectionText(kDetectionReplyTag, mMajor, mMinor);
    GString ports;
    FormatRangeList(mPorts, ports, 0);
    text += kDetectionPortKey;
    text += kDetectionKeyValueSeparator;
    text += ports.GetBytes(GUTF8Encoding::GetInstance());
    text += kDetectionFieldSeparator;
    text += kSupportedKey;
    text += kDetectionKeyValueSeparator;
    text += mSupported ? kTrue : kFalse;
    text += kDetectionFieldSeparator;
    return text;
}
