#pragma once

// Port lists as the server's options and settings write them: closed ranges
// of TCP/UDP ports joined by ",", the ends of a range joined by "-"
// ("41500,41502-41504").

#include "foundation/core/GRangeList.h"
#include "foundation/text/GString.h"

inline constexpr int kLowestPort = 1;
inline constexpr int kHighestPort = 65535;

// True, with the list replaced, for a text of at least one port whose every
// range is closed, counted from the start and within 1-65535. Open ranges
// ("5-", "-"), ranges counted from the end ("R1"), 0 and numbers above 65535
// give false and leave the list as it was.
bool ParsePortList(const GString& text, GRangeList& out);
bool IsValidPortList(const GRangeList& list);
