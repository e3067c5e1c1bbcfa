#pragma once

// The server's support report: the application, the two SOAP servers and
// the machine. "-v" prints it; the management service returns it.

#include "foundation/system/GflSupportInfo.h"

class GCVSSupportInfo : public GflSupportInfo
{
public:
    // The flag makes no difference.
    void GetSupportInfo(GString& out, bool shortReport) override;
};
