#include "network/http/PNLinuxIPWorksHTTPConnectionTestImp.h"

#include "network/component/GNKitText.h"

PNLinuxHTTPConnectionTestImp::~PNLinuxHTTPConnectionTestImp() = default;

PNLinuxIPWorksHTTPConnectionTestImp::PNLinuxIPWorksHTTPConnectionTestImp() = default;

PNLinuxIPWorksHTTPConnectionTestImp::~PNLinuxIPWorksHTTPConnectionTestImp() = default;

int PNLinuxIPWorksHTTPConnectionTestImp::TestConnection(const GString& url)
{
    try
    {
        return HTTP::Get(GNStringToUTF8(url));
    }
    catch (...)
    {
        // Failures are the result, never an exception.
        return kGNKitErrorEventFailed;
    }
}

int PNLinuxIPWorksHTTPConnectionTestImp::FireConnected(int statusCode, const std::string&)
{
    mConnected = statusCode == 0;
    return 0;
}
