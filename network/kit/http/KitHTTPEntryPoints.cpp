// The exported entry points of the HTTP and WebUpload components.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/http/KitHTTP.h"
#include "network/kit/http/KitWebUpload.h"

// Both components pass KitHTTPBase beside their own class because Interrupt is defined there, and
// each passes the number its own Do maps to Interrupt.
GNKIT_DEFINE_INTERRUPTIBLE_ENTRY_POINTS(HTTP, gnkit::KitHTTP, gnkit::KitHTTPBase, GNKitHTTP::kInterrupt)
GNKIT_DEFINE_STATIC_ENTRY_POINTS(HTTP, gnkit::NoStaticInit)

GNKIT_DEFINE_INTERRUPTIBLE_ENTRY_POINTS(WebUpload, gnkit::KitWebUpload, gnkit::KitHTTPBase,
                                        GNKitWebUpload::kInterrupt)
GNKIT_DEFINE_STATIC_ENTRY_POINTS(WebUpload, gnkit::NoStaticInit)
