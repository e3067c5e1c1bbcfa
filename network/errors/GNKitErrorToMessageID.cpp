/*
 * Maps a kit error code to a network message ID through a table of code ranges. The same number
 * can mean different things in different families, so the caller's mask picks the families and
 * kFamilyOrder decides which one wins. A code that no selected family lists becomes the general
 * network error.
 */
#include "network/errors/GNKitErrorToMessageID.h"

#include "network/errors/GNMessageIDs.h"

namespace
{
// Codes first..last map to firstMessage, firstMessage + 1, ...
struct CodeRange
{
    // A single family bit, compared for equality in the lookup, so a row cannot serve two
    // families; a code shared by two needs a row in each.
    int mFamily;
    // Both ends are inclusive, and a single code has equal ends. A range fits only when its
    // messages are numbered consecutively in the same order as its codes.
    int mFirst;
    int mLast;
    int mFirstMessage;
};

// Grouped by family in the order the families are tried.
const CodeRange kRanges[] = {
    {kGNKitFamilyDNS, 100, 100, 10111222},
    {kGNKitFamilyDNS, 220, 225, 10111223},

    {kGNKitFamilyUDP, 104, 104, 10111229},
    {kGNKitFamilyUDP, 106, 106, 10111230},
    {kGNKitFamilyUDP, 107, 107, 10111122},
    {kGNKitFamilyUDP, 109, 109, 10111123},
    {kGNKitFamilyUDP, 112, 112, 10111231},
    {kGNKitFamilyUDP, 113, 113, 10111232},
    {kGNKitFamilyUDP, 114, 119, 10111233},
    {kGNKitFamilyUDP, 434, 434, 10111189},

    {kGNKitFamilyOAuth, 169, 169, 10111209},
    {kGNKitFamilyOAuth, 801, 812, 10111210},

    {kGNKitFamilyHTTP, 118, 118, 10111105},
    {kGNKitFamilyHTTP, 143, 143, 10111141},
    {kGNKitFamilyHTTP, 151, 151, 10111145},
    {kGNKitFamilyHTTP, 152, 152, 10111021},
    {kGNKitFamilyHTTP, 153, 153, 10111107},
    {kGNKitFamilyHTTP, 155, 155, 10111117},
    {kGNKitFamilyHTTP, 156, 156, 10111143},
    {kGNKitFamilyHTTP, 301, 301, 10111016},
    {kGNKitFamilyHTTP, 302, 302, 10111119},

    {kGNKitFamilyComponentState, 100, 100, 10111118},
    {kGNKitFamilyComponentState, 101, 101, 10111109},
    {kGNKitFamilyComponentState, 102, 102, 10111208},
    {kGNKitFamilyComponentState, 104, 104, 10111120},
    {kGNKitFamilyComponentState, 106, 106, 10111121},
    {kGNKitFamilyComponentState, 107, 107, 10111122},
    {kGNKitFamilyComponentState, 1119, 1119, 10111122},
    {kGNKitFamilyComponentState, 112, 112, 10111124},
    {kGNKitFamilyComponentState, 116, 116, 10111125},
    {kGNKitFamilyComponentState, 117, 117, 10111126},
    {kGNKitFamilyComponentState, 135, 135, 10111062},
    {kGNKitFamilyComponentState, 201, 201, 10111010},
    {kGNKitFamilyComponentState, 301, 301, 10111010},
    {kGNKitFamilyComponentState, 211, 213, 10111127},
    {kGNKitFamilyComponentState, 303, 303, 10111188},
    {kGNKitFamilyComponentState, 434, 434, 10111189},
    {kGNKitFamilyComponentState, 1105, 1105, 10111130},
    {kGNKitFamilyComponentState, 1117, 1117, 10111131},
    {kGNKitFamilyComponentState, 1120, 1120, 10111132},

    {kGNKitFamilySecureConnection, 270, 276, 10111191},
    {kGNKitFamilySecureConnection, 280, 284, 10111198},

    {kGNKitFamilySocket, 10004, 10004, 10111116},
    {kGNKitFamilySocket, 10009, 10009, 10111133},
    {kGNKitFamilySocket, 10013, 10013, 10111052},
    {kGNKitFamilySocket, 10014, 10014, 10111005},
    {kGNKitFamilySocket, 10022, 10022, 10111030},
    {kGNKitFamilySocket, 10024, 10024, 10111061},
    {kGNKitFamilySocket, 10035, 10071, 10111062},
    {kGNKitFamilySocket, 10091, 10091, 10111144},
    {kGNKitFamilySocket, 10092, 10092, 10111099},
    {kGNKitFamilySocket, 10093, 10093, 10111100},
    {kGNKitFamilySocket, 11001, 11004, 10111101},
};

// This order settles clashes. With both bits set, code 112 gives the UDP message 10111231, not
// 10111124 from the component state family. A family missing from this list would never be tried,
// whatever rows it had.
const int kFamilyOrder[] = {kGNKitFamilyDNS,
                            kGNKitFamilyUDP,
                            kGNKitFamilyOAuth,
                            kGNKitFamilyHTTP,
                            kGNKitFamilyComponentState,
                            kGNKitFamilySecureConnection,
                            kGNKitFamilySocket};
} // namespace

// Takes the first match, walking families in the outer loop and rows in the inner one. Ranges
// within a family do not overlap, so row order there does not change the result, and a new row
// should keep it that way.
int GNKitErrorToMessageID(int kitErrorCode, int familyMask)
{
    for (int family : kFamilyOrder)
    {
        // Skips families the caller did not select. With a mask of 0 every family is skipped and
        // the general error is returned.
        if ((familyMask & family) == 0)
            continue;
        for (const CodeRange& range : kRanges)
        {
            // The offset into the range is added to its first message: DNS code 224 lies in 220 to
            // 225 and gives 10111223 + 4 = 10111227, and socket code 10060 gives 10111062 + 25 =
            // 10111087.
            if (range.mFamily == family && kitErrorCode >= range.mFirst && kitErrorCode <= range.mLast)
                return range.mFirstMessage + (kitErrorCode - range.mFirst);
        }
    }
    // Also reached by a code that is listed only under a family outside the mask, such as 801
    // without the OAuth bit.
    return kGNMsgGeneralNetworkError;
}
