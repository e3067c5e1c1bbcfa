#pragma once

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"

// Keeps Qt's posted events flowing when a host, not Qt, runs the event loop:
// on every fast idle tick (signal 101) it delivers them.
class GQEventsSenderHelper : public GReceiver<GEmptyMessage>
{
public:
    GQEventsSenderHelper();
    void Receive(int32_t signalID, const GEmptyMessage& message) override;
};
