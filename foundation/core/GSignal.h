#pragma once

#include "foundation/core/GDelayedMessage.h"
#include "foundation/core/GSignalBase.h"
#include "foundation/core/GTable.h"

#include <cstdint>
#include <mutex>

template <class TMessage> class GReceiver;

// One signal: its receivers are called synchronously on the firing thread,
// in the order in which they started listening. The delivery lock is held
// for the whole delivery, so a receiver may fire signals and listen or stop
// listening from inside Receive; the live iteration of the receiver table
// neither skips nor repeats receivers when the table changes meanwhile.
template <class TMessage> class GSignal : public GSignalBase
{
public:
    static GSignal& GetSignal(int32_t signalID)
    {
        return *static_cast<GSignal*>(FindOrRegister(signalID, &GSignal::Create));
    }

    void Send(const TMessage& message)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        Walk(mReceivers, message);
        if (mDelayedReceivers.GetCount() > 0)
            QueueDelayedMessage(new GDelayedMessage<TMessage>(this, message));
        NoteFired();
    }

    // Delivers a queued message to the delayed receivers.
    virtual void Deliver(const TMessage& message)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        Walk(mDelayedReceivers, message);
    }

    void AddReceiver(GReceiver<TMessage>* receiver)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mReceivers.Append(receiver);
    }

    void RemoveReceiver(GReceiver<TMessage>* receiver)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        RemoveFirst(mReceivers, receiver);
    }

    void AddDelayedReceiver(GReceiver<TMessage>* receiver)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mDelayedReceivers.Append(receiver);
    }

    void RemoveDelayedReceiver(GReceiver<TMessage>* receiver)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        RemoveFirst(mDelayedReceivers, receiver);
    }

private:
    explicit GSignal(int32_t signalID) : GSignalBase(signalID) {}
    static GSignalBase* Create(int32_t signalID) { return new GSignal(signalID); }

    void Walk(GTable<GReceiver<TMessage>*>& receivers, const TMessage& message)
    {
        typename GTable<GReceiver<TMessage>*>::Iterator walk(receivers);
        while (GReceiver<TMessage>** receiver = walk.Next())
            (*receiver)->Receive(GetSignalID(), message);
    }

    static void RemoveFirst(GTable<GReceiver<TMessage>*>& receivers, GReceiver<TMessage>* receiver)
    {
        const int index = receivers.Find(receiver);
        if (index >= 0)
            receivers.Remove(index);
    }

    GTable<GReceiver<TMessage>*> mReceivers;
    GTable<GReceiver<TMessage>*> mDelayedReceivers;
};

// Receivers are called from the templates above.
#include "foundation/core/GReceiver.h"
