#pragma once

#include "foundation/core/GDelayedMessageBase.h"

template <class TMessage> class GSignal;

// A copy of a fired message, queued for the signal's delayed receivers.
template <class TMessage> class GDelayedMessage : public GDelayedMessageBase
{
public:
    GDelayedMessage(GSignal<TMessage>* signal, const TMessage& message) : mMessage(message), mSignal(signal)
    {
    }

    void Run() override { mSignal->Deliver(mMessage); }

private:
    TMessage mMessage;
    GSignal<TMessage>* mSignal;
};
