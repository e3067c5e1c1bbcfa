// The exported entry points of the UDP component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/udp/KitUDP.h"

// Interrupt comes from the thread that stops the one in DoEvents.
GNKIT_DEFINE_INTERRUPTIBLE_ENTRY_POINTS(UDP, gnkit::KitUDP, gnkit::KitUDP, GNKitUDP::kInterrupt)
