/*
 * Sends one ICMP echo request and blocks until its reply, an error or the deadline. Do picks the
 * host and PingHost runs the steps: resolve, open a socket, build and send the packet, then
 * WaitForReply. The kind of socket that OpenSocket obtained matters twice later: for the
 * identifier a reply must carry and for whether received packets start with an IP header. Size,
 * time-out and default host are kept between calls and set through Set.
 */
#include "network/kit/ping/KitPing.h"

#include "network/kit/common/KitErrors.h"
#include "network/kit/common/KitSystem.h"
#include "network/kit/common/KitValues.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace gnkit
{
namespace
{
using Clock = std::chrono::steady_clock;

// An IPv4 packet has at most 65535 bytes, so none is cut off on receipt.
constexpr size_t kMaxPacket = 65536;

// Sequences and raw identifiers differ between requests of one process.
uint16_t NextNumber()
{
    // Seeded from the process id so that processes tend to start at different numbers. The low 16
    // bits repeat after 65536 calls.
    static std::atomic<uint32_t> counter{static_cast<uint32_t>(getpid()) * 2654435761u};
    return static_cast<uint16_t>(counter.fetch_add(1) & 0xffff);
}

// Takes the first IPv4 address found, in network order; outAddress is untouched on failure.
int ResolveIPv4(const char* host, uint32_t& outAddress)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host, nullptr, &hints, &found);
    // Saved at once, before another call can change it; errno carries the reason when the result
    // is EAI_SYSTEM.
    const int savedErrno = errno;
    if (result != 0)
        return AddressInfoErrorToCode(result, savedErrno);
    outAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return kGNKitOK;
}
} // namespace

KitPing::KitPing(GNKitEventSink sink, void* object) : KitComponent(sink, object) {}

// Numbers come back both through outValue64, when given, and as the returned pointer value. The
// host comes back as a pointer into mHost, valid only until the host is set again. An unknown
// property gives null and length 0.
void* KitPing::Get(int property, int /*index*/, int* outLength, int64_t* outValue64)
{
    if (outLength != nullptr)
        *outLength = 0;
    long long value = 0;
    switch (property)
    {
    case GNKitPing::kPacketSize:
        value = mPacketSize;
        break;
    case GNKitPing::kTimeout:
        value = mTimeoutSeconds;
        break;
    case GNKitPing::kRemoteHost:
        if (outLength != nullptr)
            *outLength = static_cast<int>(mHost.size());
        return const_cast<char*>(mHost.c_str());
    default:
        return nullptr;
    }
    if (outValue64 != nullptr)
        *outValue64 = value;
    return IntegerValue(value);
}

int KitPing::Set(int property, int /*index*/, const void* value, int length)
{
    switch (property)
    {
    case GNKitPing::kPacketSize:
        // Sizes out of range are moved to the nearest limit, while a negative time-out below is
        // refused.
        mPacketSize = std::clamp(IntegerOf(value), 0, GNKitPing::kMaxPacketSize);
        return kGNKitOK;
    case GNKitPing::kTimeout:
    {
        const int seconds = IntegerOf(value);
        if (seconds < 0)
            return Fail(kGNKitErrorInvalidArgument);
        // Zero selects the default time-out, not an endless or immediate one.
        mTimeoutSeconds = seconds == 0 ? GNKitPing::kDefaultTimeoutSeconds
                                       : std::min(seconds, GNKitPing::kMaxTimeoutSeconds);
        return kGNKitOK;
    }
    case GNKitPing::kRemoteHost:
    {
        std::string host = TextOf(value, length);
        if (host.empty())
            return Fail(GNKitPing::kErrorNoHost, "No remote host specified");
        mHost = std::move(host);
        return kGNKitOK;
    }
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitPing::Do(int method, int paramCount, void* params[], int /*lengths*/[], int64_t* /*outValue64*/)
{
    if (method != GNKitPing::kPingHost)
        return Fail(kGNKitErrorInvalidArgument);
    // A host passed as the first parameter wins for this call and is not stored; a null or empty
    // one falls back to mHost.
    const char* host = paramCount >= 1 && params != nullptr ? static_cast<const char*>(params[0]) : nullptr;
    if (host == nullptr || host[0] == '\0')
        host = mHost.c_str();
    if (host[0] == '\0')
        return Fail(GNKitPing::kErrorNoHost, "No remote host specified");
    return PingHost(host);
}

// The datagram kind is tried first because a raw socket needs special privileges. The caller owns
// the descriptor.
int KitPing::OpenSocket(bool& outRaw)
{
    outRaw = false;
    const int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (datagram >= 0)
        return datagram;
    outRaw = true;
    return socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
}

int KitPing::WaitForReply(int socketFD, bool raw, const EchoRequest& request, Clock::time_point deadline)
{
    std::vector<unsigned char> packet(kMaxPacket);
    for (;;)
    {
        // The remaining time is computed anew on each pass, so a stream of unrelated packets
        // cannot extend the wait.
        const auto now = Clock::now();
        if (now >= deadline)
            return ErrnoToCode(ETIMEDOUT);
        // Rounded up, so that the wait never ends before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd entry = {socketFD, POLLIN, 0};
        const int ready = RetryOnInterrupt([&] { return poll(&entry, 1, static_cast<int>(left)); });
        if (ready < 0)
            return ErrnoToCode(errno);
        // Back to the top, where the clock decides whether the deadline has really passed.
        if (ready == 0)
            continue;
        sockaddr_in source = {};
        socklen_t sourceLength = sizeof source;
        const ssize_t received = RetryOnInterrupt(
            [&]
            {
                // Does not block even if the packet that woke poll is gone by now; EAGAIN then
                // leads back to waiting, which keeps the deadline in force.
                return recvfrom(socketFD, packet.data(), packet.size(), MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&source), &sourceLength);
            });
        if (received < 0)
        {
            if (errno == EAGAIN)
                continue;
            return ErrnoToCode(errno);
        }
        // The source address is used only if the kernel filled in a whole IPv4 one. A packet that
        // does not match is dropped and the wait goes on.
        if (sourceLength >= sizeof source && source.sin_family == AF_INET &&
            IsEchoReply(packet.data(), static_cast<size_t>(received), raw, source.sin_addr.s_addr, request))
            return kGNKitOK;
    }
}

int KitPing::PingHost(const char* host)
{
    EchoRequest request;
    const int resolved = ResolveIPv4(host, request.mTarget);
    if (resolved != kGNKitOK)
        return Fail(resolved);
    bool raw = false;
    UniqueDescriptor socketFD(OpenSocket(raw));
    if (socketFD.Get() < 0)
        return Fail(kGNKitErrorAccess);

    // Set before the packet is built, since the reply is compared with these same values.
    request.mIdentifier = NextNumber();
    request.mSequence = NextNumber();
    request.mPayload.resize(static_cast<size_t>(mPacketSize));
    // Repeats the letters a to w: byte 22 is "w" and byte 23 is "a" again. The reply must return
    // them unchanged.
    for (size_t i = 0; i < request.mPayload.size(); ++i)
        request.mPayload[i] = static_cast<char>('a' + i % 23);
    const std::vector<unsigned char> packet = MakeEchoRequest(request);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = request.mTarget;
    if (RetryOnInterrupt(
            [&]
            {
                return sendto(socketFD.Get(), packet.data(), packet.size(), 0,
                              reinterpret_cast<const sockaddr*>(&target), sizeof target);
            }) < 0)
        return Fail(ErrnoToCode(errno));
    if (!raw)
    {
        // The kernel puts the socket's own identifier into datagram echoes.
        sockaddr_in local = {};
        socklen_t localLength = sizeof local;
        if (getsockname(socketFD.Get(), reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
            return Fail(ErrnoToCode(errno));
        // Linux keeps that identifier as the socket's local port, assigned by the time the send
        // returns. Without this step the reply would be compared with the number from NextNumber
        // and never match.
        request.mIdentifier = ntohs(local.sin_port);
    }
    // The time-out starts here, so name resolution and sending do not count towards it.
    const int result =
        WaitForReply(socketFD.Get(), raw, request, Clock::now() + std::chrono::seconds(mTimeoutSeconds));
    return result == kGNKitOK ? kGNKitOK : Fail(result);
}
} // namespace gnkit
