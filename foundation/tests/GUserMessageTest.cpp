/*
 * Checks the replaceable handler that shows messages to the user, and the queue that brings errors
 * and commands from worker threads to it. Posting adds a command and makes the queue listen for
 * the slow idle signal; sending that signal runs the commands in order on the sending thread until
 * the queue is empty, and listening then ends. The helper classes write into vectors and flags
 * owned by the test body, which is how order, execution and deletion are observed. The queue
 * exists between the first start and the last stop of the foundation.
 */
#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GUserMessage.h"
#include "foundation/system/GUserMessageHandler.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileType.h"
#include "foundation/files/GPathName.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/DumpTestSupport.h"
#include "foundation/text/GStdStringBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shows nothing; remembers what it was asked to show.
class RecordingUserMessage : public GUserMessage
{
public:
    // The vector is held by reference, so nothing may be shown through this handler once the test
    // body has ended.
    explicit RecordingUserMessage(std::vector<std::string>& shown, bool* deleted = nullptr)
        : mShown(shown), mDeleted(deleted)
    {
    }
    ~RecordingUserMessage() override
    {
        // A flag has to outlive the handler, so a test that passes one removes the handler itself.
        // Without a flag the destructor touches nothing of the test's, which lets TearDown delete
        // the handler after the test's vector is gone.
        if (mDeleted != nullptr)
            *mDeleted = true;
    }
    void Error(const GString& title, const GString& text) override
    {
        // Title and text are joined as "title: text", the form the expectations compare with.
        mShown.push_back(UTF8(title) + ": " + UTF8(text));
    }
    static std::string UTF8(const GString& text) { return ToStdString(text, GUTF8Encoding::GetInstance()); }

private:
    std::vector<std::string>& mShown;
    bool* mDeleted;
};

// Logs its text when run and sets the flag when deleted, so a test can tell a command that ran
// from one that was dropped.
class Note : public GCommand
{
public:
    Note(std::vector<std::string>& log, std::string text, bool* deleted = nullptr)
        : mLog(log), mText(std::move(text)), mDeleted(deleted)
    {
    }
    ~Note() override
    {
        if (mDeleted != nullptr)
            *mDeleted = true;
    }
    void Execute() override { mLog.push_back(mText); }

private:
    std::vector<std::string>& mLog;
    std::string mText;
    bool* mDeleted;
};

// Throws when run. The flag is required here, as the destructor writes to it without a check.
class Failing : public GCommand
{
public:
    explicit Failing(bool* deleted) : mDeleted(deleted) {}
    ~Failing() override { *mDeleted = true; }
    void Execute() override { throw GSimpleException(40068); }

private:
    bool* mDeleted;
};

// Posts another command while it runs.
class PostsMore : public GCommand
{
public:
    explicit PostsMore(std::vector<std::string>& log) : mLog(log) {}
    void Execute() override
    {
        // Logged before the post, so "outer" marks the moment the queue is in the middle of its
        // drain.
        mLog.push_back("outer");
        GUserMessageHandler::GetInstance()->Post(std::make_unique<Note>(mLog, "posted while draining"));
    }

private:
    std::vector<std::string>& mLog;
};

class GUserMessageTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so a handler left by a test is deleted
    // while the foundation is still up.
    void TearDown() override { GUserMessage::SetInstance(nullptr); }

    // Declared before the dump scope, so it is built first and destroyed last.
    GBasicFramework mFramework;
    dumptest::DumpScope mDump;
};
} // namespace

TEST_F(GUserMessageTest, DefaultHandlerGivesTheNegativeAnswers)
{
    GUserMessage* handler = GUserMessage::GetInstance();
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(GUserMessage::UsesDefaultHandler());
    const GString title("Title"), text("Text");
    const GPathName start("/tmp");
    // Starts with a path of its own, so the check at the end shows that no cancelled chooser wrote
    // to it.
    GPathName chosen("/keep");
    GTable<GPathName> files;
    // Filled beforehand: a count of 0 afterwards proves that ChooseFiles emptied the table.
    files.Append(GPathName("/a"));
    const GFileType kind(GString("Settings"), GString("prefs"), 7001);
    GTable<GFileType> kinds;
    kinds.Append(kind);

    EXPECT_TRUE(handler->Alert(title, text));
    handler->Inform(title, text);
    handler->Error(title, text);
    EXPECT_TRUE(handler->Warn(title, text));
    EXPECT_TRUE(handler->Ask(title, text)) << "not Yes";
    // The file choosers answer true for a cancel. The folder and save choosers below use the
    // opposite sense, where false means that nothing was chosen.
    EXPECT_TRUE(handler->ChooseFile(title, kind, start, chosen)) << "cancelled";
    EXPECT_TRUE(handler->ChooseFile(title, kinds, start, chosen));
    EXPECT_TRUE(handler->ChooseFiles(title, kind, start, files));
    EXPECT_EQ(files.GetCount(), 0);
    // The first call emptied the table, so it is filled again for the overload that takes several
    // file types.
    files.Append(GPathName("/b"));
    EXPECT_TRUE(handler->ChooseFiles(title, kinds, start, files));
    EXPECT_EQ(files.GetCount(), 0);
    EXPECT_FALSE(handler->ChooseFolder(title, start, chosen));
    EXPECT_FALSE(handler->ChooseFolder2(title, start, chosen));
    EXPECT_FALSE(handler->ChooseSaveFile(title, GString("name"), kind, start, chosen));
    bool dontShow = false;
    EXPECT_FALSE(handler->AlertWithDontShowAgain(title, text, dontShow, 1));
    EXPECT_FALSE(dontShow);
    // Not empty at the start, so a length of 0 shows that the refused request wiped it.
    GBuffer password("secret");
    EXPECT_FALSE(handler->AskPassword(title, text, password));
    EXPECT_EQ(password.GetLength(), 0);
    GString newPassword("secret");
    EXPECT_FALSE(handler->CreatePassword(title, text, newPassword));
    EXPECT_TRUE(newPassword.IsEmpty());
    EXPECT_EQ(chosen, GPathName("/keep"));
}

TEST_F(GUserMessageTest, InstallingAndRemovingAHandler)
{
    std::vector<std::string> shown;
    bool deleted = false;
    // SetInstance takes ownership; the test keeps the bare pointer just to compare it, and must
    // not delete it.
    auto* own = new RecordingUserMessage(shown, &deleted);
    GUserMessage::SetInstance(own);
    EXPECT_FALSE(GUserMessage::UsesDefaultHandler());
    EXPECT_EQ(GUserMessage::GetInstance(), own);

    GUserMessage::SetInstance(nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(GUserMessage::UsesDefaultHandler());
    // With nothing installed, GetInstance makes a default handler on demand and does not return
    // null.
    GUserMessage* fresh = GUserMessage::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(GUserMessage::UsesDefaultHandler()) << "a made default does not change the flag";
    EXPECT_TRUE(fresh->Ask(GString("q"), GString("q")));
}

TEST_F(GUserMessageTest, ErrorsFromAWorkerShowInOrderOnTheNextSlowTick)
{
    std::vector<std::string> shown;
    GUserMessage::SetInstance(new RecordingUserMessage(shown));
    GUserMessageHandler* queue = GUserMessageHandler::GetInstance();
    ASSERT_NE(queue, nullptr);
    // An empty queue does not listen, so idle ticks cost it nothing until something is posted.
    EXPECT_FALSE(queue->IsListening());

    std::thread worker(
        [queue]
        {
            queue->PostError(GString("Copy"), GString("first"));
            queue->PostError(GString("Copy"), GString("second"));
        });
    // The join makes the worker's posts visible here, so the checks below need no waiting.
    worker.join();
    EXPECT_TRUE(shown.empty()) << "nothing is shown on the worker";
    EXPECT_TRUE(queue->IsListening());
    EXPECT_EQ(queue->GetQueuedCount(), 2);

    GBasicFramework::SendFastIdleSignal();
    EXPECT_TRUE(shown.empty()) << "the fast tick does not drain";
    GBasicFramework::SendIdleSignal();
    EXPECT_EQ(shown, (std::vector<std::string>{"Copy: first", "Copy: second"}));
    EXPECT_FALSE(queue->IsListening()) << "an empty queue stops listening";
    EXPECT_EQ(queue->GetQueuedCount(), 0);
}

TEST_F(GUserMessageTest, CommandsPostedDuringTheDrainRunInIt)
{
    std::vector<std::string> log;
    GUserMessageHandler* queue = GUserMessageHandler::GetInstance();
    queue->Post(std::make_unique<PostsMore>(log));
    queue->Post(std::make_unique<Note>(log, "second"));
    GBasicFramework::SendIdleSignal();
    // The command posted by "outer" goes to the end of the queue, behind "second", yet still runs
    // on the same tick.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "second", "posted while draining"}));
    EXPECT_FALSE(queue->IsListening());
    GBasicFramework::SendIdleSignal();
    // A second tick finds nothing left, so the log stays at three entries.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(GUserMessageTest, DrainGoesOnPastAFailingCommandAndLogsIt)
{
    // The failure is reported through the dump, which has to write to standard output for the
    // capture below to see it.
    GDump::gDump.SetStdoutOutput(true);
    std::vector<std::string> log;
    bool failingDeleted = false;
    GUserMessageHandler* queue = GUserMessageHandler::GetInstance();
    queue->Post(std::make_unique<Note>(log, "before"));
    queue->Post(std::make_unique<Failing>(&failingDeleted));
    queue->Post(std::make_unique<Note>(log, "after"));

    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(GBasicFramework::SendIdleSignal()) << "nothing reaches the timer";
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
    // Deleted although Execute threw: an exception does not leak the command.
    EXPECT_TRUE(failingDeleted);
    EXPECT_FALSE(queue->IsListening());
    EXPECT_NE(output.find("user-message command: exception 40068"), std::string::npos) << output;
}

TEST_F(GUserMessageTest, QueuedCommandsAreDeletedUnrunAtStop)
{
    std::vector<std::string> log;
    bool firstDeleted = false, secondDeleted = false;
    GBasicFramework::Initialize(); // nested: only the fixture's stop is the last
    GUserMessageHandler::GetInstance()->Post(std::make_unique<Note>(log, "one", &firstDeleted));
    GUserMessageHandler::GetInstance()->Post(std::make_unique<Note>(log, "two", &secondDeleted));
    // The fixture's start and the nested one make two, so this stop leaves one and the queue
    // stays. The next Terminate is the last and deletes the waiting commands without running them.
    GBasicFramework::Terminate();
    EXPECT_FALSE(firstDeleted) << "a nested stop keeps the queue";

    GBasicFramework::Terminate();
    EXPECT_EQ(GUserMessageHandler::GetInstance(), nullptr);
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
    EXPECT_TRUE(log.empty());
    GBasicFramework::Initialize(); // for the fixture's stop
    ASSERT_NE(GUserMessageHandler::GetInstance(), nullptr);
    // A new start brings a new queue, with nothing carried over from the old one.
    EXPECT_EQ(GUserMessageHandler::GetInstance()->GetQueuedCount(), 0);
}

TEST_F(GUserMessageTest, PostsFromManyThreadsAllArrive)
{
    std::vector<std::string> shown;
    GUserMessage::SetInstance(new RecordingUserMessage(shown));
    GUserMessageHandler* queue = GUserMessageHandler::GetInstance();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
    {
        workers.emplace_back(
            [queue, t]
            {
                // Thread t posts the numbers from t * 100 to t * 100 + 49, for example 200 to 249
                // for thread 2, so a value tells which thread sent it and in what order.
                for (int i = 0; i < 50; ++i)
                    queue->PostError(GString("T"), GString(t * 100 + i));
            });
    }
    for (std::thread& worker : workers)
        worker.join();
    GBasicFramework::SendIdleSignal();
    ASSERT_EQ(shown.size(), 200u);
    // Each thread's errors keep their order.
    for (int t = 0; t < 4; ++t)
    {
        // Below the first value of thread 0, which is 0, so that the strict comparison holds from
        // the start. A repeated value would fail it.
        int last = -1;
        for (const std::string& line : shown)
        {
            // Skips the three characters of "T: " to reach the number.
            const int value = std::stoi(line.substr(3));
            if (value / 100 == t)
            {
                EXPECT_GT(value, last);
                last = value;
            }
        }
    }
    EXPECT_FALSE(queue->IsListening());
}
