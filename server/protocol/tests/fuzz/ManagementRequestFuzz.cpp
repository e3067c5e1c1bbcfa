// Feeds arbitrary bytes to the management skeleton as a request (through
// memory streams) with stand-in operations. The skeleton answers at most
// once: a success only after an operation ran, otherwise a fault or nothing.

#include "server/protocol/tests/fuzz/support/ServedAnswerCheck.h"
#include "server/protocol/tests/support/RecordingManagerService.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // The first byte lets the operations fail or throw now and then.
    const uint8_t mode = size > 0 ? data[0] : 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    {
        RecordingManagerService service;
        service.mThrow = (mode & 0x0F) == 1;
        service.mStatus = (mode & 0x0F) == 2 ? SOAP_FAULT : SOAP_OK;
        service.is = &in;
        service.os = &out;
        service.serve();
        service.destroy();

        if (service.mCalls.size() > 1)
            std::abort();
        CheckServedAnswer(out.str(), !service.mCalls.empty(), service.mThrow || service.mStatus != SOAP_OK);
    }
    return 0;
}
