#pragma once

// The kit's DNS component: one A query at a time, built and read with
// libresolv and exchanged on a connected UDP socket of its own, so that a
// refused port, a time-out and each response code stay distinct. Waits are
// bounded by the time-out; the request is repeated each kResendSeconds.

#include "network/kit/common/KitComponent.h"

#include <string>
#include <vector>

struct sockaddr_storage;

namespace gnkit
{
class KitDNS : public KitComponent
{
public:
    KitDNS(GNKitEventSink sink, void* object);

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    int Query(const char* name);
    int FindServer(sockaddr_storage& outServer, unsigned& outLength) const;
    int Exchange(const sockaddr_storage& server, unsigned serverLength, const unsigned char* query,
                 int queryLength, const std::string& name);

    int mTimeoutSeconds = GNKitDNS::kDefaultTimeoutSeconds;
    std::string mServer;
    std::vector<std::string> mRecords;
    int mRecordIndex = 0;
};
} // namespace gnkit
