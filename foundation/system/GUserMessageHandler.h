#pragma once

#include "foundation/core/GCommand.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <cstdint>
#include <memory>
#include <mutex>

// The queue through which other threads reach the user: any thread posts a
// command, and the main thread runs the queued commands, oldest first, on the
// next slow idle signal (100). The handler listens to that signal only while
// commands wait.
class GUserMessageHandler : public GReceiver<GEmptyMessage>
{
public:
    static constexpr int32_t kSlowIdleSignal = 100;

    // Shows an error through the installed GUserMessage.
    class ErrorMessageObject : public GCommand
    {
    public:
        ErrorMessageObject(const GString& title, const GString& text);
        void Execute() override;

    private:
        GString mTitle;
        GString mText;
    };

    static void CreateInstance();
    // Commands still queued are deleted without being run.
    static void DeleteInstance();
    // Null outside foundation start and stop.
    static GUserMessageHandler* GetInstance();

    ~GUserMessageHandler() override;

    void Post(std::unique_ptr<GCommand> command);
    void PostError(const GString& title, const GString& text);

    // Runs every command queued before or during the drain. A command that
    // throws is reported to the dump log and deleted, and the drain goes on.
    void Receive(int32_t signalID, const GEmptyMessage& message) override;

    int GetQueuedCount();
    // Whether the handler waits for signal 100.
    bool IsListening();

private:
    GUserMessageHandler() = default;

    std::mutex mQueueMutex;
    GTable<GCommand*> mQueue;
};
