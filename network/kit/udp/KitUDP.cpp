/*
 * Sends and receives IPv4 datagrams over one non-blocking socket, driven through the generic Get,
 * Set and Do calls. Activate binds the socket and raises mActive, and until then Send and DoEvents
 * refuse to work; Deactivate closes the socket and lowers the flag again. DoEvents waits on the
 * socket and the wake event together, then hands whole datagrams to the sink as DataIn events,
 * whose handler may itself deactivate the component. The settings are plain members without a
 * lock; mActive and the wake event are the parts meant for use from other threads.
 */
#include "network/kit/udp/KitUDP.h"

#include "network/kit/common/KitErrors.h"
#include "network/kit/common/KitSystem.h"
#include "network/kit/common/KitValues.h"
#include "network/kit/common/KitSetting.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gnkit
{
namespace
{
// Larger than any IPv4 datagram, so a datagram is only ever cut short when
// the kernel says so (MSG_TRUNC), and then it is dropped.
constexpr int kDatagramBufferSize = 65536;
constexpr int kMaxPort = 65535;

// Packs a number into the pointer-sized slot that Get and the event parameters use. The result is
// a value and must not be dereferenced: port 8080 travels as the pointer value 8080.
void* IntegerResult(long long value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

// The port is the pointer's own value, not something it points to, so a null pointer reads as port
// 0. For a value outside 0 to 65535, such as 70000, out keeps its old content and the caller's
// setting survives.
bool ReadPort(const void* value, int& out)
{
    const intptr_t port = reinterpret_cast<intptr_t>(value);
    if (port < 0 || port > kMaxPort)
        return false;
    out = static_cast<int>(port);
    return true;
}

} // namespace

// The eventfd is non-blocking, so that neither the write in Interrupt nor the read in DoEvents can
// hang on its counter. If none could be made, the negative descriptor makes Interrupt return early
// and is ignored by poll.
KitUDP::KitUDP(GNKitEventSink sink, void* object)
    : KitComponent(sink, object), mWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

KitUDP::~KitUDP()
{
    Deactivate();
}

// A number comes back twice, as the pointer value and through outValue64 if that is given. An
// unknown property gives null and leaves both out parameters alone; a numeric property with the
// value 0 also gives null.
void* KitUDP::Get(int property, int /*index*/, int* outLength, int64_t* outValue64)
{
    long long value = 0;
    switch (property)
    {
    case GNKitUDP::kActive:
        // Acquire pairs with the release stores in Activate and Deactivate, as the reader may be
        // on another thread.
        value = mActive.load(std::memory_order_acquire) ? 1 : 0;
        break;
    case GNKitUDP::kLocalPort:
        value = mLocalPort;
        break;
    case GNKitUDP::kRemotePort:
        value = mRemotePort;
        break;
    case GNKitUDP::kRemoteHost:
        if (outLength != nullptr)
            *outLength = static_cast<int>(mRemoteHost.size());
        // Points into mRemoteHost itself, so it holds only until the host is next set or the
        // component goes away.
        return const_cast<char*>(mRemoteHost.c_str());
    default:
        return nullptr;
    }
    if (outValue64 != nullptr)
        *outValue64 = value;
    return IntegerResult(value);
}

int KitUDP::Set(int property, int /*index*/, const void* value, int length)
{
    switch (property)
    {
    case GNKitUDP::kLocalPort:
        // The port is used up by bind, so a change while active would have no effect on the socket
        // and would overwrite the real port that Activate stored.
        if (mActive.load(std::memory_order_relaxed))
            return Fail(GNKitUDP::kErrorLocalPortWhileActive);
        return ReadPort(value, mLocalPort) ? kGNKitOK : Fail(kGNKitErrorInvalidArgument);
    // Allowed while active, because Send builds its destination anew on each call.
    case GNKitUDP::kRemotePort:
        return ReadPort(value, mRemotePort) ? kGNKitOK : Fail(kGNKitErrorInvalidArgument);
    case GNKitUDP::kRemoteHost:
    {
        const char* text = static_cast<const char*>(value);
        // Null clears the host and a positive length takes exactly that many bytes. With any other
        // length the text must end in a zero byte.
        if (text == nullptr)
            mRemoteHost.clear();
        else if (length > 0)
            mRemoteHost.assign(text, static_cast<size_t>(length));
        else
            mRemoteHost.assign(text);
        return kGNKitOK;
    }
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitUDP::Do(int method, int paramCount, void* params[], int lengths[], int64_t* /*outValue64*/)
{
    switch (method)
    {
    case GNKitUDP::kActivate:
        return Activate();
    case GNKitUDP::kDeactivate:
        Deactivate();
        return kGNKitOK;
    case GNKitUDP::kDoEvents:
        return DoEvents();
    case GNKitUDP::kInterrupt:
        Interrupt();
        return kGNKitOK;
    case GNKitUDP::kConfig:
        if (paramCount < 1 || params == nullptr || params[0] == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        return Configure(static_cast<const char*>(params[0]));
    case GNKitUDP::kSend:
        // A length of 0 passes and sends an empty datagram, which UDP permits, but the data
        // pointer must still not be null.
        if (paramCount < 1 || params == nullptr || lengths == nullptr || params[0] == nullptr ||
            lengths[0] < 0)
            return Fail(kGNKitErrorInvalidArgument);
        return Send(static_cast<const char*>(params[0]), lengths[0]);
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

void KitUDP::Interrupt()
{
    if (mWake.Get() < 0)
        return;
    // An eventfd write must be eight bytes, which are added to the counter. The descriptor then
    // stays readable until DoEvents reads it, so several interrupts before that read count as one.
    const uint64_t one = 1;
    // A full counter (never in practice) already wakes the waiter.
    (void)RetryOnInterrupt([&] { return write(mWake.Get(), &one, sizeof one); });
}

// The socket stays in a local owner until the last step that can fail is done, so each early
// return closes it and leaves the component inactive.
int KitUDP::Activate()
{
    if (mActive.load(std::memory_order_relaxed))
        return Fail(GNKitUDP::kErrorAlreadyActive);
    UniqueDescriptor socketFD(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socketFD.Get() < 0)
        return Fail(ErrnoToCode(errno));
    // Address sharing has an effect on bind only if it is set beforehand.
    const int on = 1;
    if (mShareLocalPort && setsockopt(socketFD.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return Fail(ErrnoToCode(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(mLocalPort));
    if (bind(socketFD.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Fail(ErrnoToCode(errno));
    // With local port 0 the kernel picks a free port during bind, so the real one is read back for
    // Get to report. It stays in mLocalPort after Deactivate, and the next Activate asks for that
    // same port again.
    socklen_t size = sizeof address;
    if (getsockname(socketFD.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return Fail(ErrnoToCode(errno));
    mLocalPort = ntohs(address.sin_port);
    mSocket = socketFD.Release();
    mActive.store(true, std::memory_order_release);
    return kGNKitOK;
}

// May be called in any state, as the destructor does. Resetting mSocket keeps a second call from
// closing a descriptor number that may by then belong to something else.
void KitUDP::Deactivate()
{
    mActive.store(false, std::memory_order_release);
    if (mSocket >= 0)
    {
        close(mSocket);
        mSocket = -1;
    }
}

int KitUDP::Configure(const char* text)
{
    const KitSetting setting(text);
    if (!setting.HasValue())
        return Fail(kGNKitErrorInvalidArgument);
    if (setting.Is(GNKitUDP::kConfigShareLocalPort))
    {
        bool share = false;
        if (!ParseBool(setting.Value(), share))
            return Fail(kGNKitErrorInvalidArgument);
        // Only a real change is refused while active; repeating the current value succeeds.
        if (mActive.load(std::memory_order_relaxed) && share != mShareLocalPort)
            return Fail(GNKitUDP::kErrorShareLocalPortWhileActive);
        mShareLocalPort = share;
        return kGNKitOK;
    }
    if (setting.Is(GNKitUDP::kConfigSelectWaitMillis))
    {
        long long millis = 0;
        if (!ParseSettingNumber(setting.Value(), GNKitUDP::kMaxSelectWaitMillis, millis))
            return Fail(kGNKitErrorInvalidArgument);
        mSelectWaitMillis = static_cast<int>(millis);
        return kGNKitOK;
    }
    return Fail(kGNKitErrorInvalidArgument);
}

int KitUDP::DoEvents()
{
    if (!mActive.load(std::memory_order_relaxed))
        return Fail(GNKitUDP::kErrorNotActive);
    pollfd waitFor[] = {{mSocket, POLLIN, 0}, {mWake.Get(), POLLIN, 0}};
    // A signal simply ends this call early; the caller calls again.
    if (poll(waitFor, 2, mSelectWaitMillis) <= 0)
        return kGNKitOK;
    // Checked before the socket, so an interrupt wins over waiting datagrams, which stay queued
    // for a later call.
    if (waitFor[1].revents != 0)
    {
        // Taken back, so that the next call waits again.
        uint64_t count = 0;
        (void)RetryOnInterrupt([&] { return read(mWake.Get(), &count, sizeof count); });
        return Fail(kGNKitErrorInterrupted);
    }
    // Allocated when the first datagram is due and then reused, so a component that only sends
    // never holds the buffer.
    if (mDatagram.empty())
        mDatagram.resize(kDatagramBufferSize);
    // The flag is tested on each round because the handler of the previous event may have
    // deactivated the component, which closes mSocket.
    for (int count = 0; count < GNKitUDP::kMaxDatagramsPerCall && mActive.load(std::memory_order_relaxed);
         ++count)
    {
        sockaddr_in source{};
        iovec part{mDatagram.data(), mDatagram.size()};
        msghdr message{};
        message.msg_name = &source;
        message.msg_namelen = sizeof source;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t received = RetryOnInterrupt([&] { return recvmsg(mSocket, &message, MSG_DONTWAIT); });
        if (received < 0)
        {
            // The queue is empty, which is the normal way out of the loop and no error.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            const int code = ErrnoToCode(errno);
            void* params[] = {IntegerResult(code), const_cast<char*>(CodeText(code))};
            int paramLengths[] = {0, 0};
            return RaiseEvent(GNKitUDP::kError, 2, params, paramLengths);
        }
        // A cut datagram raises no event but still counts towards the limit for this call.
        if ((message.msg_flags & MSG_TRUNC) != 0)
            continue;
        char sourceText[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &source.sin_addr, sourceText, sizeof sourceText);
        // The data lies in mDatagram, which the next round overwrites, so a handler must copy what
        // it wants to keep. An empty datagram is reported too, with length 0.
        void* params[] = {mDatagram.data(), sourceText, IntegerResult(ntohs(source.sin_port))};
        int paramLengths[] = {static_cast<int>(received), 0, 0};
        const int result = RaiseEvent(GNKitUDP::kDataIn, 3, params, paramLengths);
        // A nonzero answer from the sink ends the call and becomes its result; datagrams not yet
        // read stay in the socket.
        if (result != 0)
            return result;
    }
    return kGNKitOK;
}

// outAddress must point to a sockaddr_in. Dotted IPv4 text is converted directly, and other names
// go through getaddrinfo, which may block. Nothing is cached, so sending to a name looks it up for
// each datagram.
int KitUDP::ResolveRemote(void* outAddress)
{
    sockaddr_in& address = *static_cast<sockaddr_in*>(outAddress);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(mRemotePort));
    if (mRemoteHost.empty())
        return ErrnoToCode(EDESTADDRREQ);
    if (inet_pton(AF_INET, mRemoteHost.c_str(), &address.sin_addr) == 1)
        return kGNKitOK;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(mRemoteHost.c_str(), nullptr, &hints, &found);
    if (result != 0)
        return AddressInfoErrorToCode(result, errno);
    // Success yields at least one entry, and the hints limit entries to IPv4, so the cast holds.
    // The first entry is used.
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return kGNKitOK;
}

int KitUDP::Send(const char* data, int length)
{
    if (!mActive.load(std::memory_order_relaxed))
        return Fail(GNKitUDP::kErrorNotActive);
    sockaddr_in address{};
    const int resolved = ResolveRemote(&address);
    if (resolved != kGNKitOK)
        return Fail(resolved);
    const size_t size = static_cast<size_t>(length);
    // The socket is non-blocking, so a full send buffer comes back as an error instead of a wait.
    const ssize_t sent = RetryOnInterrupt(
        [&] {
            return sendto(mSocket, data, size, 0, reinterpret_cast<const sockaddr*>(&address),
                          sizeof address);
        });
    if (sent < 0)
        return Fail(ErrnoToCode(errno));
    return kGNKitOK;
}
} // namespace gnkit
