// The exported entry points of the WebSocket client and server components.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/ws/KitWSClient.h"
#include "network/kit/ws/KitWSServer.h"

GNKIT_DEFINE_ENTRY_POINTS(WSClient, gnkit::KitWSClient)
GNKIT_DEFINE_STATIC_ENTRY_POINTS(WSClient, gnkit::NoStaticInit)

GNKIT_DEFINE_ENTRY_POINTS(WSServer, gnkit::KitWSServer)
GNKIT_DEFINE_STATIC_ENTRY_POINTS(WSServer, gnkit::NoStaticInit)
