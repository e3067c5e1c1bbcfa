// Feeds arbitrary bytes to the management skeleton as a request (through
// memory streams) with stand-in operations. The skeleton answers at most
// once: a success only after an operation ran, otherwise a fault or nothing.

#include "server/protocol/tests/support/RecordingManagerService.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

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

        const std::string answer = out.str();
        const bool ran = !service.mCalls.empty();
        if (service.mCalls.size() > 1)
            std::abort();
        if (!answer.empty())
        {
            const bool fault = answer.find("<SOAP-ENV:Fault>") != std::string::npos;
            if (answer.compare(0, 9, "HTTP/1.1 ") == 0)
            {
                // One HTTP message, exactly as long as its head says.
                const size_t headEnd = answer.find("\r\n\r\n");
                const size_t lengthAt = answer.find("\r\nContent-Length: ");
                if (headEnd == std::string::npos || lengthAt == std::string::npos || lengthAt > headEnd)
                    std::abort();
                const size_t length = std::strtoul(answer.c_str() + lengthAt + 18, nullptr, 10);
                if (answer.size() != headEnd + 4 + length)
                    std::abort();
                // The runtime answers some messages that are no POST (HEAD,
                // OPTIONS, a status line instead of a request line) with an
                // empty body: no envelope, and no operation ran.
                if (length == 0)
                {
                    if (ran)
                        std::abort();
                    return 0;
                }
                const bool success = answer.compare(0, 15, "HTTP/1.1 200 OK") == 0;
                if (success == fault)
                    std::abort();
            }
            else if (Count(answer, "<SOAP-ENV:Envelope") != 1)
            {
                std::abort();
            }
            // The stand-in's records never hold a fault element, so only a
            // failure can bring one; a success needs its operation.
            if (!fault && (!ran || service.mThrow || service.mStatus != SOAP_OK))
                std::abort();
        }
    }
    return 0;
}
