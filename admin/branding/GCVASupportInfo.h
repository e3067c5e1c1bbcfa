#pragma once

// The application's support report: the foundation's report, the
// machine's platform and operating-system lines in the long form, and in
// both forms the server's own report. The server is asked through a call
// that the application installs (it runs on the About tool's action thread
// and must use a connection of its own).

#include "foundation/errors/GLngString.h"
#include "foundation/system/GflSupportInfo.h"
#include "foundation/text/GString.h"

#include <functional>

// What asking the server for its report came to.
struct GCVAServerSupportInfo
{
    // The call went through (whatever the server's error).
    bool mWentThrough = false;
    // The server's report.
    GString mText;
    // Why a call that failed failed; may be empty.
    GLngString mError;
};

class GCVASupportInfo : public GflSupportInfo
{
public:
    using ServerCall = std::function<GCVAServerSupportInfo()>;

    // Without a call the server's part reports a failed connection.
    explicit GCVASupportInfo(ServerCall serverCall = ServerCall());

    void GetSupportInfo(GString& out, bool shortReport) override;

    // The text that the report ends with, after a blank line.
    static GString ServerPartText(const GCVAServerSupportInfo& answer);

private:
    ServerCall mServerCall;
};
