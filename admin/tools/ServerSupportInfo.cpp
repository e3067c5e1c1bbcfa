/*
 * Asks the server for its support text over a proxy used for this call alone, and hands back text,
 * error and success flag, copied even when the call fails.
 */
#include "admin/tools/ServerSupportInfo.h"

#include "admin/tools/ToolCalls.h"

#include "qtui/text/QtTextConversions.h"

GCVAServerSupportInfo AskServerSupportInfo()
{
    GCVASResult<QString> result;
    GCVAServerSupportInfo answer;
    answer.mWentThrough = CallServer([](GCVAServiceSoap::QCManagerProxy& p, GCVAServiceSoap::StringRV& reply)
                                     { return p.GetSupportInfo(reply); },
                                     result, "Get support info");
    answer.mText = QStringToGString(result.mValue);
    answer.mError = result.mError;
    return answer;
}
