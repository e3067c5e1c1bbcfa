/*
 * Parses port lists and checks that they name real ports, using the same check for parsed and
 * ready-made lists.
 */
#include "server/net/PortList.h"

bool IsValidPortList(const GRangeList& list)
{
    if (list.IsAll() || list.HasFromEndBounds() || list.GetRangeCount() == 0)
        return false;
    int first = 0;
    int last = 0;
    list.GetBounds(first, last);
    return first >= kLowestPort && last <= kHighestPort && first <= last;
}

bool ParsePortList(const GString& text, GRangeList& out)
{
    // Parsed into a local list, so a refused text leaves the caller's untouched.
    GRangeList parsed;
    if (parsed.Parse(text) != 0 || !IsValidPortList(parsed))
        return false;
    out = parsed;
    return true;
}
