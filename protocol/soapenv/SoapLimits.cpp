/*
 * Puts checks in front of or behind two parsing callbacks of a gSOAP context. Each installer saves
 * the callback it finds in a process-wide atomic and sets its own function, which later calls the
 * saved one. ParseHeader checks before delegating; ParseRequestHead delegates first, since it
 * judges the status that leaves behind.
 */
#include "protocol/soapenv/SoapLimits.h"

#include "envH.h"

#include <atomic>
#include <cstring>

namespace
{

using HeaderParser = int (*)(struct soap*, const char*, const char*);

// The runtime's own header parser, the same for every context.
std::atomic<HeaderParser> gRuntimeParser{nullptr};

// Ignores case, and needs the key to end after the name, so "Content-Length-X" does not match.
bool IsContentLength(const char* key)
{
    static const char kName[] = "content-length";
    for (size_t i = 0; i < sizeof(kName) - 1; ++i)
    {
        char c = key[i];
        if (c == '\0')
            return false;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kName[i])
            return false;
    }
    return key[sizeof(kName) - 1] == '\0';
}

bool IsAcceptableLength(const char* value, std::uint64_t limit)
{
    while (*value == ' ' || *value == '\t')
        ++value;
    if (*value == '\0')
        return false;
    std::uint64_t length = 0;
    for (; *value >= '0' && *value <= '9'; ++value)
    {
        // Checking after each digit keeps length small, so a long number cannot wrap around under
        // the 16 MiB limit: 16777216 passes, 16777217 is refused.
        length = length * 10 + static_cast<std::uint64_t>(*value - '0');
        if (length > limit)
            return false;
    }
    while (*value == ' ' || *value == '\t')
        ++value;
    // "-28" stops at the "-" with no digit read and is refused here.
    return *value == '\0';
}

int ParseHeader(struct soap* context, const char* key, const char* value)
{
    if (key != nullptr && value != nullptr && IsContentLength(key))
    {
        const std::uint64_t limit = context->recv_maxlength ? context->recv_maxlength : kSoapMaxMessageBytes;
        if (!IsAcceptableLength(value, limit))
            return context->error = SOAP_LENGTH;
    }
    return gRuntimeParser.load()(context, key, value);
}

using HeadParser = int (*)(struct soap*);

std::atomic<HeadParser> gRuntimeHeadParser{nullptr};

int ParseRequestHead(struct soap* context)
{
    int result = gRuntimeHeadParser.load()(context);
    // A request leaves its method (SOAP_POST and the like, all from
    // SOAP_STOP up) as status, or 0 when its head failed; a status line
    // leaves its number.
    if (context->status > 0 && context->status < SOAP_STOP)
    {
        context->status = SOAP_STOP;
        return context->error = SOAP_HTTP_METHOD;
    }
    return result;
}

} // namespace

void AcceptOnlyRequests(struct soap* context)
{
    if (context->fparse != ParseRequestHead)
    {
        HeadParser expected = nullptr;
        gRuntimeHeadParser.compare_exchange_strong(expected, context->fparse);
        context->fparse = ParseRequestHead;
    }
}

void ApplySoapLimits(struct soap* context)
{
    context->recv_maxlength = kSoapMaxMessageBytes;
    if (context->fparsehdr != ParseHeader)
    {
        // Only the first exchange stores a parser. The check above keeps ParseHeader from being
        // saved as its own target, which would recurse without end.
        HeaderParser expected = nullptr;
        gRuntimeParser.compare_exchange_strong(expected, context->fparsehdr);
        context->fparsehdr = ParseHeader;
    }
}
