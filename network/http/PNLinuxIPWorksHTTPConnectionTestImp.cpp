/*
 * Runs the reachability test as a plain GET, with the request's result and the connection flag
 * reported separately.
 */
#include "network/http/PNLinuxIPWorksHTTPConnectionTestImp.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"

#include "network/component/GNKitText.h"

PNLinuxHTTPConnectionTestImp::~PNLinuxHTTPConnectionTestImp() = default;

PNLinuxIPWorksHTTPConnectionTestImp::PNLinuxIPWorksHTTPConnectionTestImp() = default;

PNLinuxIPWorksHTTPConnectionTestImp::~PNLinuxIPWorksHTTPConnectionTestImp() = default;

int PNLinuxIPWorksHTTPConnectionTestImp::TestConnection(const GString& url)
{
    try
    {
        return HTTP::Get(ToStdString(url, GUTF8Encoding::GetInstance()));
    }
    catch (...)
    {
        // Failures are the result, never an exception.
        return kGNKitErrorEventFailed;
    }
}

int PNLinuxIPWorksHTTPConnectionTestImp::FireConnected(int statusCode, const std::string&)
{
    // The flag concerns the connection alone: a server that answers 404 was still reached, so it
    // stays true though the request fails.
    mConnected = statusCode == 0;
    return 0;
}
