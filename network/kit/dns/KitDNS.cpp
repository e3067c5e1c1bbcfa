/*
 * Resolves a name by asking one DNS server over UDP and keeps the returned addresses as text. Do
 * passes the name to Query, which drops the old records, picks the server with FindServer, builds
 * the packet with libresolv and hands it to Exchange. Exchange sends, resends and waits until a
 * matching answer, an error or the deadline ends it. All of this runs inside the call of Do, so
 * when it returns the records are either complete or, after a failure, empty, and Get can read
 * them one at a time through mRecordIndex.
 */
#include "network/kit/dns/KitDNS.h"

#include "network/kit/common/KitErrors.h"
#include "network/kit/common/KitSystem.h"
#include "network/kit/common/KitValues.h"
#include "network/kit/dns/KitDNSAnswer.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <resolv.h>
#include <sys/socket.h>

namespace gnkit
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kResendSeconds = 1;
constexpr int kMaxQueryLength = 512;
// Larger than any UDP datagram can be, so recv does not cut an answer short.
constexpr int kMaxAnswerLength = 65536;
constexpr int kMaxNameLength = 253;

// "a.b.c.d", "a.b.c.d:port", "v6", "[v6]" or "[v6]:port".
bool ParseServer(const std::string& text, sockaddr_storage& out, unsigned& outLength)
{
    // The text must not be empty, because its last character is read below; both callers test for
    // that first.
    std::string host = text;
    std::string port;
    if (!text.empty() && text.front() == '[')
    {
        const size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size())
        {
            if (text[close + 1] != ':')
                return false;
            port = text.substr(close + 2);
        }
    }
    else if (text.find(':') == text.rfind(':') && text.find(':') != std::string::npos)
    {
        // The first and the last colon are the same one, so this is host and port: "a.b.c.d:5353"
        // gives port 5353. A text with several colons and no bracket stays whole as an IPv6
        // address.
        host = text.substr(0, text.find(':'));
        port = text.substr(text.find(':') + 1);
    }
    int portNumber = GNKitDNS::kDefaultPort;
    if (!port.empty() || text.back() == ':')
    {
        // Five digits at most keep std::stoi from overflowing; 99999 still passes here and is
        // refused by the range test.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        portNumber = std::stoi(port);
        if (portNumber < 1 || portNumber > 65535)
            return false;
    }
    // Clears the fields that are not set below, such as the IPv6 scope and flow label. inet_pton
    // reads numeric addresses only, so a host name is refused rather than looked up.
    std::memset(&out, 0, sizeof out);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1)
    {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(portNumber));
        outLength = sizeof(sockaddr_in);
        return true;
    }
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1)
    {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(portNumber));
        outLength = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// A resolver state read afresh from /etc/resolv.conf, closed on every path.
class ResolverState
{
public:
    ResolverState() { mReady = res_ninit(&mState) == 0; }
    ~ResolverState() { res_nclose(&mState); }
    ResolverState(const ResolverState&) = delete;
    ResolverState& operator=(const ResolverState&) = delete;

    bool IsReady() const { return mReady; }
    res_state Get() { return &mState; }

private:
    // Zeroed before the constructor calls res_ninit, because the destructor closes the state even
    // when that call failed.
    struct __res_state mState = {};
    bool mReady = false;
};
} // namespace

KitDNS::KitDNS(GNKitEventSink sink, void* object) : KitComponent(sink, object) {}

void* KitDNS::Get(int property, int /*index*/, int* outLength, int64_t* outValue64)
{
    // Integer properties leave this 0. Texts are returned as pointers into the object's own
    // strings, so they hold only until the next query or change of that setting.
    if (outLength != nullptr)
        *outLength = 0;
    long long value = 0;
    switch (property)
    {
    case GNKitDNS::kTimeout:
        value = mTimeoutSeconds;
        break;
    case GNKitDNS::kRecordCount:
        value = static_cast<long long>(mRecords.size());
        break;
    case GNKitDNS::kRecordIndex:
        value = mRecordIndex;
        break;
    case GNKitDNS::kRecordValue:
        // Also covers the state before a query and after a failed one, when the index is 0 but
        // there is no record.
        if (mRecordIndex < 0 || mRecordIndex >= static_cast<int>(mRecords.size()))
            return nullptr;
        if (outLength != nullptr)
            *outLength = static_cast<int>(mRecords[static_cast<size_t>(mRecordIndex)].size());
        return const_cast<char*>(mRecords[static_cast<size_t>(mRecordIndex)].c_str());
    case GNKitDNS::kDNSServer:
        if (outLength != nullptr)
            *outLength = static_cast<int>(mServer.size());
        return const_cast<char*>(mServer.c_str());
    default:
        return nullptr;
    }
    if (outValue64 != nullptr)
        *outValue64 = value;
    return IntegerValue(value);
}

int KitDNS::Set(int property, int /*index*/, const void* value, int length)
{
    switch (property)
    {
    case GNKitDNS::kTimeout:
    {
        const int seconds = IntegerOf(value);
        if (seconds < 0 || seconds > GNKitDNS::kMaxTimeoutSeconds)
            return Fail(kGNKitErrorInvalidArgument);
        // 0 brings the default back, so a query cannot be set to run without a limit.
        mTimeoutSeconds = seconds == 0 ? GNKitDNS::kDefaultTimeoutSeconds : seconds;
        return kGNKitOK;
    }
    case GNKitDNS::kRecordIndex:
    {
        const int index = IntegerOf(value);
        if (index < 0 || index >= static_cast<int>(mRecords.size()))
            return Fail(GNKitDNS::kErrorInvalidRecordIndex);
        mRecordIndex = index;
        return kGNKitOK;
    }
    case GNKitDNS::kDNSServer:
    {
        std::string server = TextOf(value, length);
        sockaddr_storage address;
        unsigned addressLength = 0;
        // An empty text is accepted and returns the choice to the system's resolver configuration.
        // Only the text is stored, so FindServer parses it again for each query.
        if (!server.empty() && !ParseServer(server, address, addressLength))
            return Fail(GNKitDNS::kErrorBadServerAddress);
        mServer = std::move(server);
        return kGNKitOK;
    }
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitDNS::Do(int method, int paramCount, void* params[], int /*lengths*/[], int64_t* /*outValue64*/)
{
    // The lengths are not used, so the name in params[0] has to be zero-terminated.
    if (method != GNKitDNS::kQuery || paramCount < 1 || params == nullptr)
        return Fail(kGNKitErrorInvalidArgument);
    return Query(static_cast<const char*>(params[0]));
}

int KitDNS::FindServer(sockaddr_storage& outServer, unsigned& outLength) const
{
    if (!mServer.empty())
        return ParseServer(mServer, outServer, outLength) ? static_cast<int>(kGNKitOK)
                                                          : GNKitDNS::kErrorBadServerAddress;
    ResolverState resolver;
    // Only the first configured server is asked; the others are not tried when it fails.
    if (!resolver.IsReady() || resolver.Get()->nscount <= 0)
        return GNKitDNS::kErrorNoServer;
    std::memset(&outServer, 0, sizeof outServer);
    const sockaddr_in& first = resolver.Get()->nsaddr_list[0];
    if (first.sin_family == AF_INET)
    {
        std::memcpy(&outServer, &first, sizeof first);
        outLength = sizeof first;
        return kGNKitOK;
    }
    // An IPv6 server is kept in the resolver's extension.
    const sockaddr_in6* v6 = resolver.Get()->_u._ext.nsaddrs[0];
    if (v6 == nullptr || v6->sin6_family != AF_INET6)
        return GNKitDNS::kErrorNoServer;
    std::memcpy(&outServer, v6, sizeof *v6);
    outLength = sizeof *v6;
    return kGNKitOK;
}

int KitDNS::Query(const char* name)
{
    // Cleared before the first check, so that no failure below leaves the previous name's records
    // readable.
    mRecords.clear();
    mRecordIndex = 0;
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > kMaxNameLength)
        return Fail(kGNKitErrorInvalidArgument);
    sockaddr_storage server;
    unsigned serverLength = 0;
    const int found = FindServer(server, serverLength);
    if (found != kGNKitOK)
        return Fail(found);

    unsigned char query[kMaxQueryLength];
    int queryLength = -1;
    {
        // This state only supplies the options and the query id for the packet; the block closes
        // it before the wait for the network begins.
        ResolverState resolver;
        if (!resolver.IsReady())
            return Fail(GNKitDNS::kErrorNoServer);
        queryLength = res_nmkquery(resolver.Get(), ns_o_query, name, ns_c_in, ns_t_a, nullptr, 0, nullptr,
                                   query, sizeof query);
    }
    // res_nmkquery returns -1 for a name it cannot encode; anything shorter than the fixed DNS
    // header is treated the same way.
    if (queryLength < NS_HFIXEDSZ)
        return Fail(kGNKitErrorInvalidArgument);
    return Exchange(server, serverLength, query, queryLength, name);
}

int KitDNS::Exchange(const sockaddr_storage& server, unsigned serverLength, const unsigned char* query,
                     int queryLength, const std::string& name)
{
    // The owner closes the socket on every return below.
    UniqueDescriptor socketFD(socket(server.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socketFD.Get() < 0)
        return Fail(ErrnoToCode(errno));
    // Connected: the kernel drops datagrams of other peers and reports a
    // closed port as a refused connection.
    if (RetryOnInterrupt(
            [&] {
                return connect(socketFD.Get(), reinterpret_cast<const sockaddr*>(&server), serverLength);
            }) != 0)
        return Fail(ErrnoToCode(errno));

    // The id is the first two bytes in network order: 0x12 and 0x34 give 0x1234. ReadDNSAnswer
    // compares it with the answer's id.
    const int queryID = (query[0] << 8) | query[1];
    // Fixed once for the whole exchange, so resends and foreign datagrams do not extend it. The
    // steady clock ignores changes of the system time.
    const auto deadline = Clock::now() + std::chrono::seconds(mTimeoutSeconds);
    // Due at once, so the first pass of the loop sends. With a time-out of 3 seconds, requests
    // leave at about 0, 1 and 2 seconds, and the pass at 3 stops at the deadline test before it
    // can send again.
    auto nextSend = Clock::now();
    std::vector<unsigned char> answer(kMaxAnswerLength);
    for (;;)
    {
        const auto now = Clock::now();
        if (now >= deadline)
            return Fail(ErrnoToCode(ETIMEDOUT));
        if (now >= nextSend)
        {
            // A refused earlier request shows here as ECONNREFUSED too.
            if (RetryOnInterrupt(
                    [&] { return send(socketFD.Get(), query, static_cast<size_t>(queryLength), 0); }) < 0)
                return Fail(ErrnoToCode(errno));
            nextSend = now + std::chrono::seconds(kResendSeconds);
        }
        // Waits for whichever comes first, the resend or the deadline. Rounding up turns 0.4 ms
        // into 1 ms, where 0 would make the loop spin; the lower bound of 0 matters because poll
        // waits forever on a negative time.
        const auto wait = std::min(deadline, nextSend) - Clock::now();
        const int waitMillis = static_cast<int>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        pollfd entry = {socketFD.Get(), POLLIN, 0};
        const int ready = RetryOnInterrupt([&] { return poll(&entry, 1, waitMillis); });
        if (ready < 0)
            return Fail(ErrnoToCode(errno));
        if (ready == 0)
            continue;
        const ssize_t received =
            RetryOnInterrupt([&] { return recv(socketFD.Get(), answer.data(), answer.size(), 0); });
        if (received < 0)
        {
            if (errno == EAGAIN)
                continue;
            return Fail(ErrnoToCode(errno));
        }
        DNSAnswer parsed;
        // A datagram that is not the answer is dropped and the wait goes on under the same
        // deadline.
        if (!ReadDNSAnswer(answer.data(), static_cast<int>(received), queryID, name, parsed))
            continue;
        const int result = DNSResponseCodeToResult(parsed.mResponseCode);
        if (result != kGNKitOK)
            return Fail(result);
        // A successful answer without A records also ends here: the query succeeds with a record
        // count of 0.
        mRecords = std::move(parsed.mAddresses);
        return kGNKitOK;
    }
}
} // namespace gnkit
