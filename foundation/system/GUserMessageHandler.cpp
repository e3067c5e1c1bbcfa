/*
 * Queues commands and runs them in order when the slow idle signal arrives. Post starts listening
 * when it adds to an empty queue, and Receive stops listening once it finds the queue empty. The
 * queue holds raw pointers that it owns, guarded by mQueueMutex; commands run outside that lock.
 */
#include "foundation/system/GUserMessageHandler.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/system/GDumpStream.h"

#include <atomic>

namespace
{
std::atomic<GUserMessageHandler*> gInstance{nullptr};
}

GUserMessageHandler::ErrorMessageObject::ErrorMessageObject(const GString& title, const GString& text)
    : mTitle(title), mText(text)
{
}

void GUserMessageHandler::ErrorMessageObject::Execute()
{
    GUserMessage::GetInstance()->Error(mTitle, mText);
}

void GUserMessageHandler::CreateInstance()
{
    // The new handler is built before the swap, so readers see the old or the new one. Deleting
    // the old one also deletes its waiting commands.
    delete gInstance.exchange(new GUserMessageHandler);
}

void GUserMessageHandler::DeleteInstance()
{
    delete gInstance.exchange(nullptr);
}

GUserMessageHandler* GUserMessageHandler::GetInstance()
{
    return gInstance.load();
}

GUserMessageHandler::~GUserMessageHandler()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    // Commands still waiting are deleted without being run.
    for (int i = mQueue.GetCount() - 1; i >= 0; --i)
        delete mQueue[i];
    mQueue.RemoveAll();
}

void GUserMessageHandler::Post(std::unique_ptr<GCommand> command)
{
    if (!command)
        return;
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        wasEmpty = mQueue.IsEmpty();
        mQueue.Append(command.get());
        // Released only after Append succeeded; if Append throws, the unique_ptr still deletes the
        // command.
        command.release();
    }
    if (wasEmpty)
        Listen(kSlowIdleSignal);
}

void GUserMessageHandler::PostError(const GString& title, const GString& text)
{
    Post(std::make_unique<ErrorMessageObject>(title, text));
}

void GUserMessageHandler::Receive(int32_t signalID, const GEmptyMessage&)
{
    if (signalID != kSlowIdleSignal)
        return;
    for (;;)
    {
        std::unique_ptr<GCommand> command;
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            if (mQueue.IsEmpty())
            {
                // Done under the lock: otherwise a Post in between could start listening and have
                // it undone here, leaving its command waiting.
                StopListening(kSlowIdleSignal);
                return;
            }
            command.reset(mQueue[0]);
            mQueue.Remove(0);
        }
        try
        {
            // mQueueMutex is not recursive, so it must be free here for a command to call Post. A
            // command posted this way runs in the same loop.
            command->Execute();
        }
        catch (...)
        {
            // One failing command must not hold back the ones behind it.
            GDump::LogCurrentException("user-message command");
        }
    }
}

bool GUserMessageHandler::IsListening()
{
    return IsListeningTo(kSlowIdleSignal);
}

int GUserMessageHandler::GetQueuedCount()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mQueue.GetCount();
}
