// The exported entry points of the Ping component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/ping/KitPing.h"

GNKIT_DEFINE_ENTRY_POINTS(Ping, gnkit::KitPing)
