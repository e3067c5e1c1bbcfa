#pragma once

// A plain UDP socket on 127.0.0.1 for the tests: it plays the peer of the
// layer's components. Waits are bounded; nothing depends on a fixed sleep.

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace network_test
{
struct Datagram
{
    std::string mBytes;
    int mSourcePort = 0;
};

class LoopbackSocket
{
public:
    // Port 0 picks a free port. A taken port leaves the socket unbound
    // (IsBound false).
    explicit LoopbackSocket(int port = 0)
    {
        mFD = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Address(port);
        if (bind(mFD, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return;
        socklen_t size = sizeof address;
        getsockname(mFD, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
    }
    ~LoopbackSocket() { close(mFD); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool IsBound() const { return mPort != 0; }
    int Port() const { return mPort; }

    void SendTo(int port, const std::string& bytes) const
    {
        const sockaddr_in address = Address(port);
        EXPECT_EQ(static_cast<ssize_t>(bytes.size()),
                  sendto(mFD, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                         sizeof address));
    }

    // The next datagram, waiting at most the bound; none when none came.
    std::optional<Datagram> Receive(std::chrono::milliseconds bound = std::chrono::seconds(10)) const
    {
        pollfd waitFor{mFD, POLLIN, 0};
        if (poll(&waitFor, 1, static_cast<int>(bound.count())) <= 0)
            return std::nullopt;
        char buffer[65536];
        sockaddr_in source{};
        socklen_t size = sizeof source;
        const ssize_t received =
            recvfrom(mFD, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &size);
        if (received < 0)
            return std::nullopt;
        return Datagram{std::string(buffer, static_cast<size_t>(received)), ntohs(source.sin_port)};
    }

    // A datagram already waiting, without waiting for one. Datagrams sent
    // over loopback are queued by the time the send returns.
    std::optional<Datagram> ReceiveWaiting() const { return Receive(std::chrono::milliseconds(0)); }

    int CountWaiting() const
    {
        int count = 0;
        while (ReceiveWaiting())
            ++count;
        return count;
    }

private:
    static sockaddr_in Address(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    int mFD = -1;
    int mPort = 0;
};

// Waits until the condition holds, at most the bound; returns whether it did.
template <class Condition>
bool WaitFor(Condition&& condition, std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The share of one processor that the whole process used while the caller
// slept through the window (a measuring window, not a wait for an event).
inline double ProcessCPUShareOver(std::chrono::seconds window)
{
    const auto cpuSeconds = []
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (cpuSeconds() - before) / wall;
}
} // namespace network_test
