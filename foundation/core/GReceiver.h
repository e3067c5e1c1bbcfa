#pragma once

#include "foundation/core/GSignal.h"
#include "foundation/core/GTable.h"

#include <cstdint>
#include <mutex>

// Base of objects that listen to signals. A receiver keeps only the IDs it
// listens to, one entry per Listen call; the signals keep pointers to it.
// Its destructor takes it off every signal, so it never outlives its
// registrations.
template <class TMessage> class GReceiver
{
public:
    GReceiver() = default;
    GReceiver(const GReceiver&) = delete;
    GReceiver& operator=(const GReceiver&) = delete;

    virtual ~GReceiver()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int count = mSignalIDs.GetCount();
        for (int i = 0; i < count; ++i)
            GSignal<TMessage>::GetSignal(mSignalIDs[i]).RemoveReceiver(this);
        mSignalIDs.RemoveAll();
    }

    // Called for every firing of every signal the receiver listens to.
    virtual void Receive(int32_t signalID, const TMessage& message) = 0;

    virtual void Listen(int32_t signalID)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSignalIDs.Append(signalID);
        }
        GSignal<TMessage>::GetSignal(signalID).AddReceiver(this);
    }

    virtual void StopListening(int32_t signalID)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const int index = mSignalIDs.Find(signalID);
            if (index < 0)
                return;
            mSignalIDs.Remove(index);
        }
        GSignal<TMessage>::GetSignal(signalID).RemoveReceiver(this);
    }

protected:
    // Whether at least one registration for the ID is held.
    bool IsListeningTo(int32_t signalID)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSignalIDs.Find(signalID) >= 0;
    }

private:
    std::mutex mMutex;
    GTable<int32_t> mSignalIDs;
};
