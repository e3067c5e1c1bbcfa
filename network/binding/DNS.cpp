/*
 * Constructs the DNS wrapper by naming its component to the base.
 */
#include "network/binding/DNS.h"

#include "network/binding/GNKitBinding.h"

DNS::DNS() : GNKitWrapper(GNKitComponent::kDNS, nullptr, this) {}
