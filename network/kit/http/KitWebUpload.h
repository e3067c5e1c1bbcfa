#pragma once

// The kit's WebUpload component: files and form fields posted as one
// multipart/form-data body, in the order they were added.

#include "network/kit/http/KitHTTPBase.h"

namespace gnkit
{
class KitWebUpload : public KitHTTPBase
{
public:
    KitWebUpload(GNKitEventSink sink, void* object);

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    int AddPart(int paramCount, void* params[], int lengths[], bool isFile);

    std::string mURL;
};
} // namespace gnkit
