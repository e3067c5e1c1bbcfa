// The exported entry points of the MIME component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/mime/KitMIME.h"

GNKIT_DEFINE_ENTRY_POINTS(MIME, gnkit::KitMIME)
GNKIT_DEFINE_STATIC_ENTRY_POINTS(MIME, gnkit::NoStaticInit)
