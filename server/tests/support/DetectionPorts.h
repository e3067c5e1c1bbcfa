#pragma once

// The fixed UDP ports of server detection. The tests on them run in a network
// namespace of their own where the system allows one (scripts/own-network.sh);
// elsewhere another program, such as a server installed on this machine, may
// hold a port, and such a test is skipped with the reason.

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace detection_ports
{
inline constexpr int kServer = 45100;
inline constexpr int kClient = 45102;

// Why one of the UDP ports cannot be bound now, on any address; empty when
// all can.
inline std::string WhyTaken(std::initializer_list<int> ports)
{
    for (const int port : ports)
    {
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return std::string("no UDP socket: ") + std::strerror(errno);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        const int error =
            ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
        ::close(probe);
        if (error != 0)
            return "UDP port " + std::to_string(port) + " is held by another program here (" +
                   std::strerror(error) + "), and no network namespace of its own was given to this test";
    }
    return {};
}
} // namespace detection_ports

// Skips the current test, with the reason, when one of the ports is taken.
#define QC_SKIP_WHEN_DETECTION_PORTS_TAKEN(...)                                                              \
    do                                                                                                       \
    {                                                                                                        \
        const std::string whyTaken = detection_ports::WhyTaken({__VA_ARGS__});                               \
        if (!whyTaken.empty())                                                                               \
            GTEST_SKIP() << whyTaken;                                                                        \
    } while (false)
