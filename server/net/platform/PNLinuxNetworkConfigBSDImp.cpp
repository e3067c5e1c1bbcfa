/*
 * Reads the IPv4 addresses of the system's interfaces afresh for each query and answers from that
 * list which one is primary, which are up and whether a given one is local. The three queries
 * share ReadEntries and keep no state between calls. Addresses are held in host byte order
 * throughout.
 */
#include "server/net/platform/PNLinuxNetworkConfigBSDImp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace
{
constexpr uint32_t kLoopbackAddress = 0x7F000001u;

bool HasDeviceLink(const std::string& name)
{
    // Interface names never hold "/", but the name comes from the system:
    // refuse anything that could leave the folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    struct stat info
    {
    };
    // lstat asks only whether the link itself exists; its target is not followed.
    return lstat(("/sys/class/net/" + name + "/device").c_str(), &info) == 0;
}
} // namespace

bool PNLinuxNetworkConfigBSDImp::ReadEntries(std::vector<Entry>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* item = list; item != nullptr; item = item->ifa_next)
    {
        // An interface without an address is listed with a null ifa_addr, so the null test must
        // come before the family is read.
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET)
            continue;
        Entry entry;
        entry.mInterface = item->ifa_name != nullptr ? item->ifa_name : "";
        entry.mUp = (item->ifa_flags & IFF_UP) != 0;
        entry.mLoopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
        entry.mAddress = ntohl(reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr);
        entry.mPhysical = !entry.mLoopback && HasDeviceLink(entry.mInterface);
        out.push_back(entry);
    }
    freeifaddrs(list);
    return true;
}

uint32_t PNLinuxNetworkConfigBSDImp::SelectPrimary(const std::vector<Entry>& entries)
{
    // The list order decides only among equals: an up bridge listed before an up network card
    // still loses here, as it has no device link.
    for (const Entry& entry : entries)
        if (entry.mUp && entry.mPhysical && !entry.mLoopback)
            return entry.mAddress;
    bool haveFirst = false;
    uint32_t first = 0;
    for (const Entry& entry : entries)
    {
        if (!entry.mUp)
            continue;
        if (entry.mAddress != 0 && entry.mAddress != kLoopbackAddress)
            return entry.mAddress;
        if (!haveFirst)
        {
            first = entry.mAddress;
            haveFirst = true;
        }
    }
    return first;
}

bool PNLinuxNetworkConfigBSDImp::GetPrimaryAddress(uint32_t& outAddress)
{
    outAddress = 0;
    std::vector<Entry> entries;
    if (!ReadEntries(entries))
        return false;
    outAddress = SelectPrimary(entries);
    return true;
}

bool PNLinuxNetworkConfigBSDImp::GetAddresses(GTable<uint32_t>& outAddresses)
{
    outAddresses.RemoveAll();
    std::vector<Entry> entries;
    if (!ReadEntries(entries))
        return false;
    for (const Entry& entry : entries)
        if (entry.mUp)
            outAddresses.Append(entry.mAddress);
    return true;
}

bool PNLinuxNetworkConfigBSDImp::IsLocalAddress(uint32_t address)
{
    std::vector<Entry> entries;
    // A failed read gives the same false as an address not found.
    if (!ReadEntries(entries))
        return false;
    for (const Entry& entry : entries)
        if (entry.mUp && entry.mAddress == address)
            return true;
    return false;
}
