/*
 * Constructs the Ping wrapper with a null pointer in place of an event dispatcher.
 */
#include "network/binding/Ping.h"

#include "network/binding/GNKitBinding.h"

Ping::Ping() : GNKitWrapper(GNKitComponent::kPing, nullptr, this) {}
