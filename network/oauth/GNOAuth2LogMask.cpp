/*
 * Runs the message through the expressions in turn, each working on the previous result, so one
 * line can be masked for JSON members, parameters and headers alike.
 */
#include "network/oauth/GNOAuth2LogMask.h"

#include "foundation/errors/GException.h"
#include "foundation/text/GRegExp.h"

namespace
{
#define GN_OAUTH2_KEY "(?:code|secret|_token)"
// Applied in this order; each keeps its first and second group around the mask.
const char* const kPatterns[] = {
    "(?i)(\"[^\"]*" GN_OAUTH2_KEY "[^\"]*\"\\s*:\\s*\")(?:\\\\\"|[^\"])*(\")",
    "(?i)([^&=]*" GN_OAUTH2_KEY "[^&=]*=)[^&]*()",
    "(?i)((?:Authorization|(?:Set-)?Cookie):\\s?)[^\\r\\n]*()",
};
#undef GN_OAUTH2_KEY
// Patterns without a closing quote carry an empty second group so that $2 exists for them too.
constexpr const char* kMask = "$1<REDACTED>$2";
constexpr const char* kWholeMask = "<REDACTED>";
} // namespace

GString GNMaskOAuth2LogMessage(const GBuffer& message)
{
    GBuffer masked = message;
    try
    {
        for (const char* pattern : kPatterns)
            masked = GRegExp::Replace(masked, GBuffer(pattern), GBuffer(kMask));
    }
    catch (const GException&)
    {
        // Drops the partly masked text as well, since it may still hold secrets.
        masked = GBuffer(kWholeMask);
    }
    return GString::FromUTF8(masked.GetData(), masked.GetLength());
}
