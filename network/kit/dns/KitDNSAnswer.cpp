/*
 * Checks that a datagram answers the query that was sent and collects its IPv4 addresses, using
 * libresolv's parser for all access to the bytes. ReadDNSAnswer returns false for anything to be
 * ignored, while a server's refusal counts as a real answer, whose response code
 * DNSResponseCodeToResult then turns into a kit result.
 */
#include "network/kit/dns/KitDNSAnswer.h"

#include "network/kit/GNKit.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <strings.h>

namespace gnkit
{
namespace
{
constexpr int kIPv4Length = 4;

// Names compare without case and without a trailing dot.
std::string Canonical(const std::string& name)
{
    if (!name.empty() && name.back() == '.')
        return name.substr(0, name.size() - 1);
    return name;
}
} // namespace

bool ReadDNSAnswer(const unsigned char* data, int length, int queryID, const std::string& name,
                   DNSAnswer& out)
{
    // Starts empty, but may be partly filled when a later record is malformed, so the caller must
    // not use it after false.
    out = DNSAnswer();
    ns_msg message;
    if (data == nullptr || length <= 0 || ns_initparse(data, length, &message) != 0)
        return false;
    if (ns_msg_id(message) != queryID || ns_msg_getflag(message, ns_f_qr) != 1 ||
        ns_msg_count(message, ns_s_qd) != 1)
        return false;
    // The question must repeat our name and type; the id alone has only 16 bits and could match by
    // chance.
    ns_rr question;
    if (ns_parserr(&message, ns_s_qd, 0, &question) != 0 || ns_rr_type(question) != ns_t_a ||
        strcasecmp(Canonical(ns_rr_name(question)).c_str(), Canonical(name).c_str()) != 0)
        return false;

    out.mResponseCode = ns_msg_getflag(message, ns_f_rcode);
    const int answers = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < answers; ++i)
    {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0)
            return false;
        // Other types (a CNAME before the address) are skipped.
        if (ns_rr_type(record) != ns_t_a || ns_rr_class(record) != ns_c_in ||
            ns_rr_rdlen(record) != kIPv4Length)
            continue;
        // The length test above guarantees the four bytes that inet_ntop reads.
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof text) == nullptr)
            return false;
        out.mAddresses.emplace_back(text);
    }
    return true;
}

int DNSResponseCodeToResult(int responseCode)
{
    switch (responseCode)
    {
    case ns_r_noerror:
        return kGNKitOK;
    case ns_r_nxdomain:
        return kGNKitErrorHostNotFound;
    case ns_r_servfail:
        return kGNKitErrorTryAgain;
    default: // FORMERR, NOTIMP, REFUSED and anything newer
        return kGNKitErrorNoRecovery;
    }
}
} // namespace gnkit
