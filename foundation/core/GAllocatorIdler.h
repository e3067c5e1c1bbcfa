#pragma once

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"

// Gives part of the allocator's cache back to the heap on every slow idle
// tick (signal 100). One global instance exists while the foundation runs.
class GAllocatorIdler : public GReceiver<GEmptyMessage>
{
public:
    static constexpr int32_t kSlowIdleSignal = 100;

    GAllocatorIdler();
    ~GAllocatorIdler() override;

    void Receive(int32_t signalID, const GEmptyMessage& message) override;

    // Deletes the installed idler, if any, and installs the given one (or none).
    static void SetInstance(GAllocatorIdler* idler);
    static GAllocatorIdler* GetInstance();
};
