// The exported entry points of the DNS component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/dns/KitDNS.h"

GNKIT_DEFINE_ENTRY_POINTS(DNS, gnkit::KitDNS)
