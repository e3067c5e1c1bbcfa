/*
 * Finds the user who owns the other end of a loopback TCP connection, and judges whether a user
 * counts as an administrator. FindPeerUid asks the kernel's socket diagnostics first and reads the
 * /proc/net table only when they give no answer. Both ways search for the peer's own socket, in
 * which the two ends are swapped compared with ours. Both also start from ReadEnds, which turns
 * away a peer that is not on loopback, since the kernel here knows owners of local sockets only.
 */
#include "server/net/platform/PLinuxPeerCredentials.h"

#include "foundation/platform/unix/PUNIXFileDescriptor.h"
#include "foundation/platform/unix/PUNIXRetry.h"

#include <arpa/inet.h>
#include <grp.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Every state is asked for, so that a peer socket that is closing is still shown and can be
// refused instead of passing for unknown.
constexpr uint32_t kAllStates = 0xFFFFFFFFu;
// Bounds the group list of one user; getgrouplist tells when it needs more.
constexpr int kGreatestGroups = 65536;

// Both ends as our socket sees them; sockaddr_storage has room for either address family.
struct Ends
{
    sockaddr_storage mLocal{};
    sockaddr_storage mPeer{};
};

bool IsLoopback(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
    {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address.ss_family == AF_INET6)
    {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

bool ReadEnds(int socket, Ends& ends)
{
    socklen_t size = sizeof ends.mLocal;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&ends.mLocal), &size) != 0)
        return false;
    size = sizeof ends.mPeer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&ends.mPeer), &size) != 0)
        return false;
    // IsLoopback is false for any family but IPv4 and IPv6, so PortOf and CopyAddress may take
    // whatever is not AF_INET for IPv6.
    return ends.mLocal.ss_family == ends.mPeer.ss_family && IsLoopback(ends.mPeer);
}

// The port stays in network order, which the diagnostics use as well; the table search converts it
// with ntohs.
uint16_t PortOf(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(&address)->sin_port
                                        : reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port;
}

// The address as the kernel's tables hold it: 4 or 16 bytes.
void CopyAddress(const sockaddr_storage& address, uint32_t out[4])
{
    // An IPv4 address fills only the first word; the other three must be zero in the request.
    std::memset(out, 0, 4 * sizeof(uint32_t));
    if (address.ss_family == AF_INET)
        std::memcpy(out, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, 4);
    else
        std::memcpy(out, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, 16);
}
enum class Lookup
{
    kFound,
    // The kernel showed the peer's socket, and it does not count.
    kRefused,
    // No entry, or no answer.
    kUnknown
};

Lookup LookUpByDiagnostics(int socket, uid_t& outUid)
{
    Ends ends;
    if (!ReadEnds(socket, ends))
        return Lookup::kUnknown;
    const PUNIXFileDescriptor diagSocket(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diagSocket.IsValid())
        return Lookup::kUnknown;
    const int diag = diagSocket.Get();
    // Two seconds at most for an answer: without one the receive fails, the result stays kUnknown
    // and FindPeerUid goes on to the table.
    timeval bound{2, 0};
    (void)setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);

    struct
    {
        nlmsghdr mHeader;
        inet_diag_req_v2 mRequest;
    } message{};
    message.mHeader.nlmsg_len = sizeof message;
    message.mHeader.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without NLM_F_DUMP the kernel looks up the one socket named by the ports and addresses
    // instead of listing them all.
    message.mHeader.nlmsg_flags = NLM_F_REQUEST;
    message.mHeader.nlmsg_seq = 1;
    message.mRequest.sdiag_family = static_cast<uint8_t>(ends.mPeer.ss_family);
    message.mRequest.sdiag_protocol = IPPROTO_TCP;
    message.mRequest.idiag_states = kAllStates;
    // The peer's socket: its source is our peer, its destination is us.
    message.mRequest.id.idiag_sport = PortOf(ends.mPeer);
    message.mRequest.id.idiag_dport = PortOf(ends.mLocal);
    CopyAddress(ends.mPeer, message.mRequest.id.idiag_src);
    CopyAddress(ends.mLocal, message.mRequest.id.idiag_dst);
    // No cookie is known for the peer's socket, so this value tells the kernel not to compare it.
    message.mRequest.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.mRequest.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    // The port id stays 0, which addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    Lookup result = Lookup::kUnknown;
    if (PUNIXRetry(::sendto, diag, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                   sizeof kernel) == static_cast<ssize_t>(sizeof message))
    {
        // Aligned because the bytes are read in place as an nlmsghdr.
        alignas(nlmsghdr) char answer[8192];
        const ssize_t got = PUNIXRetry(::recv, diag, answer, sizeof answer, 0);
        if (got > 0)
        {
            // The exact lookup answers with one message: the socket, or an error.
            const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
            const size_t length = static_cast<size_t>(got);
            // The order matters: the received length must cover a header before its fields are
            // read, and the message must hold a full entry before that is. An error reply has
            // another type and leaves the result at kUnknown.
            if (length >= sizeof(nlmsghdr) && header->nlmsg_len <= length &&
                header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
            {
                const auto* entry = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                // Only the exact connection counts, while a process holds it.
                if (entry->id.idiag_sport == PortOf(ends.mPeer) &&
                    entry->id.idiag_dport == PortOf(ends.mLocal))
                {
                    // A connection in time-wait is reported with inode 0 and uid 0, so without
                    // this test a closed peer would pass for root.
                    result = entry->idiag_state == TCP_ESTABLISHED && entry->idiag_inode != 0
                                 ? Lookup::kFound
                                 : Lookup::kRefused;
                    // The caller's uid is written only for a socket that counts.
                    if (result == Lookup::kFound)
                        outUid = entry->idiag_uid;
                }
            }
        }
    }
    return result;
}
} // namespace

namespace PLinuxPeerCredentials
{
bool FindPeerUidByDiagnostics(int socket, uid_t& outUid)
{
    return LookUpByDiagnostics(socket, outUid) == Lookup::kFound;
}

bool FindPeerUidByProcTable(int socket, uid_t& outUid)
{
    Ends ends;
    if (!ReadEnds(socket, ends))
        return false;
    const bool v4 = ends.mPeer.ss_family == AF_INET;
    uint32_t peer[4];
    uint32_t local[4];
    CopyAddress(ends.mPeer, peer);
    CopyAddress(ends.mLocal, local);
    // The table prints ports as plain numbers in hexadecimal, so these are compared in host order,
    // unlike in the diagnostics request.
    const unsigned peerPort = ntohs(PortOf(ends.mPeer));
    const unsigned localPort = ntohs(PortOf(ends.mLocal));
    std::ifstream table(v4 ? "/proc/net/tcp" : "/proc/net/tcp6");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line))
    {
        char from[33] = {};
        char to[33] = {};
        unsigned fromPort = 0;
        unsigned toPort = 0;
        unsigned state = 0;
        unsigned uid = 0;
        unsigned long inode = 0;
        // Fields marked with * are skipped and not counted, so a complete row gives 7. The width
        // of 32 leaves room for the terminator in the 33-byte arrays.
        if (std::sscanf(line.c_str(),
                        " %*u: %32[0-9A-Fa-f]:%x %32[0-9A-Fa-f]:%x %x %*x:%*x %*x:%*x %*x %u %*u %lu", from,
                        &fromPort, to, &toPort, &state, &uid, &inode) != 7)
            continue;
        // The table prints each 32-bit word of the address as the machine
        // holds it.
        auto matches = [&](const char* text, const uint32_t address[4])
        {
            const int words = v4 ? 1 : 4;
            // Eight digits per word: 8 for an IPv4 address, 32 for an IPv6 one.
            if (std::strlen(text) != static_cast<size_t>(words * 8))
                return false;
            for (int i = 0; i < words; ++i)
            {
                // The ninth byte stays zero and ends the string for strtoul.
                char word[9] = {};
                std::memcpy(word, text + i * 8, 8);
                if (static_cast<uint32_t>(std::strtoul(word, nullptr, 16)) != address[i])
                    return false;
            }
            return true;
        };
        // The row's first address is its owner's end, so it is compared with our peer and the
        // second with us.
        if (fromPort == peerPort && toPort == localPort && matches(from, peer) && matches(to, local))
        {
            // The same rule as in the diagnostics; the row for this connection is found, so the
            // search ends either way.
            if (state != TCP_ESTABLISHED || inode == 0)
                return false;
            outUid = static_cast<uid_t>(uid);
            return true;
        }
    }
    return false;
}

bool FindPeerUid(int socket, uid_t& outUid)
{
    // The table is read only when the diagnostics do not tell: it grows
    // with every socket of the machine.
    switch (LookUpByDiagnostics(socket, outUid))
    {
    case Lookup::kFound:
        return true;
    // A refusal is a definite answer, so the table is not asked for a second opinion.
    case Lookup::kRefused:
        return false;
    case Lookup::kUnknown:
        break;
    }
    return FindPeerUidByProcTable(socket, outUid);
}

bool IsAdministrator(uid_t uid, const std::string& groupName)
{
    // Root and the user this process runs as pass without any group, so with an empty group name
    // they are the only administrators.
    if (uid == 0 || uid == geteuid())
        return true;
    if (groupName.empty())
        return false;
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    // A group that does not exist gives 0 with a null result, so both are tested. An entry too
    // large for the buffer is an error and also ends in false.
    if (getgrnam_r(groupName.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    const gid_t wanted = found->gr_gid;

    passwd account{};
    passwd* user = nullptr;
    // Must outlive the getgrouplist calls below, because pw_name points into it.
    std::vector<char> accountBuffer(16384);
    if (getpwuid_r(uid, &account, accountBuffer.data(), accountBuffer.size(), &user) != 0 || user == nullptr)
        return false;
    if (user->pw_gid == wanted)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    while (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
    {
        // When the array is too small, getgrouplist stores the number it needs: for 100 groups the
        // first call turns 64 into 100 and the second succeeds. A count that did not grow would
        // repeat the same call forever, so it ends in false.
        if (count <= static_cast<int>(groups.size()) || count > kGreatestGroups)
            return false;
        groups.resize(static_cast<size_t>(count));
    }
    // After success count is the number of groups found, which can be less than the size of the
    // array.
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == wanted)
            return true;
    return false;
}
} // namespace PLinuxPeerCredentials
