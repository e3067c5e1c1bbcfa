#pragma once

// Process-wide broadcast channels identified by a numeric ID. GSignalBase
// holds what every signal has (ID, delivery lock, attached messages) and the
// registry of all signals; GSignal<TMessage> adds the receivers.
//
// Lock order: a signal's mutex before the registry mutex, except in the
// drain of delayed messages, which runs messages under the registry mutex.

#include "foundation/core/GTable.h"

#include <cstdint>
#include <mutex>

class GDelayedMessageBase;

class GSignalBase
{
public:
    virtual ~GSignalBase();

    int32_t GetSignalID() const { return mSignalID; }

    // Messages run once at the next drain after the signal fired (not owned).
    void AddAttachedMessage(GDelayedMessageBase* message);
    void RemoveAttachedMessage(GDelayedMessageBase* message);

    // Runs the queued delayed messages, then the attached messages of every
    // signal that fired since the last drain.
    static void ProcessDelayedMessages();

    // Drops queued delayed messages and deletes every registered signal; a
    // later use of an ID makes a fresh signal. Called at foundation stop.
    static void DeleteAll();

protected:
    explicit GSignalBase(int32_t signalID);

    // The registered signal of the ID, made by create when there is none.
    static GSignalBase* FindOrRegister(int32_t signalID, GSignalBase* (*create)(int32_t));
    // Takes over the message and queues it for the next drain.
    static void QueueDelayedMessage(GDelayedMessageBase* message);
    // Marks the signal fired when messages are attached to it.
    void NoteFired();

    std::recursive_mutex mMutex;

private:
    GSignalBase(const GSignalBase&) = delete;
    GSignalBase& operator=(const GSignalBase&) = delete;

    int32_t mSignalID;
    bool mFired;
    GTable<GDelayedMessageBase*> mAttachedMessages;
};
