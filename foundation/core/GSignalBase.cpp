/*
 * Keeps the process-wide table of signals by ID and runs the work that firings leave for later.
 * That work comes in two forms: queued messages, owned here and deleted after one run, and
 * attached messages, owned elsewhere and run when their signal is marked as fired. Both wait for
 * ProcessDelayedMessages, which handles the queue first.
 */
#include "foundation/core/GSignalBase.h"

#include "foundation/core/GDelayedMessageBase.h"
#include "foundation/core/GHashTable.h"

namespace
{
struct SignalRegistry
{
    // Recursive because the drain holds it while messages run, and a message may fire signals or
    // look them up on the same thread.
    std::recursive_mutex mMutex;
    GHashTable<int32_t, GSignalBase*> mSignals; // owns the signals
    // Holds a signal once while it has at least one attached message.
    GTable<GSignalBase*> mSignalsWithAttachedMessages;
    GTable<GDelayedMessageBase*>* mQueue = nullptr; // owns the messages; made on first use
};

// Made on first use and never destroyed, so that signals fired or receivers
// destroyed late in the life of the process still find it.
SignalRegistry& Registry()
{
    static SignalRegistry* const registry = new SignalRegistry;
    return *registry;
}

// Deletes the messages from the last to the first, also when running one of
// them threw.
struct DeleteMessagesOnExit
{
    GTable<GDelayedMessageBase*>& mMessages;
    ~DeleteMessagesOnExit()
    {
        for (int i = mMessages.GetCount(); i-- > 0;)
            delete mMessages[i];
        mMessages.RemoveAll();
    }
};
} // namespace

GSignalBase::GSignalBase(int32_t signalID) : mSignalID(signalID), mFired(false) {}

GSignalBase::~GSignalBase() = default;

// Lookup and creation share one lock, so two threads asking for a new ID get the same signal. An
// existing signal is returned without calling create, so an ID must stay with one message type.
GSignalBase* GSignalBase::FindOrRegister(int32_t signalID, GSignalBase* (*create)(int32_t))
{
    SignalRegistry& registry = Registry();
    std::lock_guard<std::recursive_mutex> lock(registry.mMutex);
    GSignalBase** found = registry.mSignals.FindValue(signalID);
    if (found != nullptr)
        return *found;
    GSignalBase* signal = create(signalID);
    try
    {
        registry.mSignals.Set(signalID, signal);
    }
    catch (...)
    {
        delete signal;
        throw;
    }
    return signal;
}

// The message is deleted here when queueing fails, so the caller must not delete it.
void GSignalBase::QueueDelayedMessage(GDelayedMessageBase* message)
{
    SignalRegistry& registry = Registry();
    std::lock_guard<std::recursive_mutex> lock(registry.mMutex);
    try
    {
        if (registry.mQueue == nullptr)
            registry.mQueue = new GTable<GDelayedMessageBase*>;
        registry.mQueue->Append(message);
    }
    catch (...)
    {
        delete message;
        throw;
    }
}

// A firing with nothing attached is not recorded, so it does not trigger a message attached
// afterwards.
void GSignalBase::NoteFired()
{
    SignalRegistry& registry = Registry();
    std::lock_guard<std::recursive_mutex> lock(registry.mMutex);
    if (mAttachedMessages.GetCount() > 0)
        mFired = true;
}

void GSignalBase::AddAttachedMessage(GDelayedMessageBase* message)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mAttachedMessages.Append(message);
    if (mAttachedMessages.GetCount() == 1)
    {
        SignalRegistry& registry = Registry();
        std::lock_guard<std::recursive_mutex> registryLock(registry.mMutex);
        registry.mSignalsWithAttachedMessages.Append(this);
    }
}

void GSignalBase::RemoveAttachedMessage(GDelayedMessageBase* message)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int index = mAttachedMessages.Find(message);
    if (index < 0)
        return;
    mAttachedMessages.Remove(index);
    if (mAttachedMessages.GetCount() == 0)
    {
        SignalRegistry& registry = Registry();
        std::lock_guard<std::recursive_mutex> registryLock(registry.mMutex);
        const int entry = registry.mSignalsWithAttachedMessages.Find(this);
        if (entry >= 0)
            registry.mSignalsWithAttachedMessages.Remove(entry);
    }
}

void GSignalBase::ProcessDelayedMessages()
{
    SignalRegistry& registry = Registry();
    std::lock_guard<std::recursive_mutex> lock(registry.mMutex);

    if (registry.mQueue != nullptr && registry.mQueue->GetCount() > 0)
    {
        GTable<GDelayedMessageBase*> taken;
        taken = *registry.mQueue;
        // Emptying the queue before running lets messages queued by Run wait for the next drain.
        // The guard comes after it, so each message is owned by one table at a time.
        registry.mQueue->RemoveAll();
        DeleteMessagesOnExit deleteTaken{taken};
        const int count = taken.GetCount();
        for (int i = 0; i < count; ++i)
            taken[i]->Run();
    }

    // Collecting first means that no signal lock taken here is held during Run, and a message
    // attached to two fired signals runs once. The mark is cleared before Run, so a firing from
    // there counts for the next drain.
    GTable<GDelayedMessageBase*> collected;
    const int signalCount = registry.mSignalsWithAttachedMessages.GetCount();
    for (int s = 0; s < signalCount; ++s)
    {
        GSignalBase* signal = registry.mSignalsWithAttachedMessages[s];
        std::lock_guard<std::recursive_mutex> signalLock(signal->mMutex);
        if (!signal->mFired)
            continue;
        const int messageCount = signal->mAttachedMessages.GetCount();
        for (int m = 0; m < messageCount; ++m)
            collected.AppendUnique(signal->mAttachedMessages[m]);
        signal->mFired = false;
    }
    const int collectedCount = collected.GetCount();
    for (int i = 0; i < collectedCount; ++i)
        collected[i]->Run();
}

void GSignalBase::DeleteAll()
{
    SignalRegistry& registry = Registry();
    std::lock_guard<std::recursive_mutex> lock(registry.mMutex);
    if (registry.mQueue != nullptr)
    {
        // The guard deletes the messages at the end of this block, while the table still exists.
        DeleteMessagesOnExit deleteQueued{*registry.mQueue};
    }
    delete registry.mQueue;
    registry.mQueue = nullptr;

    // These pointers go before the signals they refer to are deleted.
    registry.mSignalsWithAttachedMessages.RemoveAll();
    const int capacity = registry.mSignals.GetCapacity();
    for (int i = 0; i < capacity; ++i)
        if (registry.mSignals.IsUsed(i))
            delete registry.mSignals.GetBucket(i).GetValue();
    registry.mSignals.RemoveAll();
}
