// The exported entry points of the UDP component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/udp/KitUDP.h"

GNKIT_DEFINE_ENTRY_POINTS(UDP, gnkit::KitUDP)
