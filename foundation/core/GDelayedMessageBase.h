#pragma once

// A message that runs later, when the foundation's users drain the queue of
// delayed messages (GSignalBase::ProcessDelayedMessages).
class GDelayedMessageBase
{
public:
    virtual ~GDelayedMessageBase();
    virtual void Run() = 0;
};
