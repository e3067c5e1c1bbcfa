// The exported entry points of the OAuth component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/oauth/KitOAuth.h"
#include "network/kit/oauth/KitTokenRequest.h"

GNKIT_DEFINE_INTERRUPTIBLE_ENTRY_POINTS(OAuth, gnkit::KitOAuth, gnkit::KitOAuth, GNKitOAuth::kInterrupt)
GNKIT_DEFINE_STATIC_ENTRY_POINTS(OAuth, gnkit::TokenRequest::GlobalInit)
