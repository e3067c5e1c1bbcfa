#pragma once

// The connection test over the kit's HTTP component: its connection event
// sets the flag, true only for status 0.

#include "network/binding/HTTP.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/http/PNLinuxHTTPConnectionTestImp.h"

class PNLinuxIPWorksHTTPConnectionTestImp : public GNIPWorksComponent<HTTP>,
                                            public PNLinuxHTTPConnectionTestImp
{
public:
    PNLinuxIPWorksHTTPConnectionTestImp();
    ~PNLinuxIPWorksHTTPConnectionTestImp() override;

    int TestConnection(const GString& url) override;
    bool IsConnected() override { return mConnected; }

    int FireConnected(int statusCode, const std::string& description) override;

private:
    bool mConnected = false;
};
