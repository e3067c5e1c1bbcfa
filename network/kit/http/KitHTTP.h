#pragma once

// The kit's HTTP component: requests by verb, with the request settings of
// GNKitHTTP's properties.

#include "network/kit/http/KitHTTPBase.h"

namespace gnkit
{
class KitHTTP : public KitHTTPBase
{
public:
    KitHTTP(GNKitEventSink sink, void* object);

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    int SetURL(const std::string& url);

    std::string mURL;
    std::string mShownURL;
    std::string mScheme;
    std::string mServer;
    int mPort = 0;
};
} // namespace gnkit
