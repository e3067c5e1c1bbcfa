/*
 * Writes the management port into a reply text and reads it back, leaving the tag check and
 * splitting to ParseDetectionText.
 */
#include "protocol/management/detection/GCVADetectionReply.h"

#include "protocol/management/detection/DetectionText.h"

GBuffer GCVADetectionReply::ToText() const
{
    GBuffer text(kDetectionReplyTag);
    text += kDetectionFieldSeparator;
    AppendDetectionField(text, kDetectionPortKey, mPort);
    return text;
}

bool GCVADetectionReply::Parse(const GBuffer& text)
{
    GHashTable<GBuffer, GString> pairs;
    if (!ParseDetectionText(text, GBuffer(kDetectionReplyTag), pairs))
        return false;
    // A reply without this key fails before mPort is touched.
    const GString* port = pairs.FindValue(GBuffer(kDetectionPortKey));
    if (port == nullptr)
        return false;
    mPort = port->ToInt();
    return mPort > 0;
}
