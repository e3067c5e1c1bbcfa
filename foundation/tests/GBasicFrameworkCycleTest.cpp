/*
 * Checks how the foundation layer starts, stops and starts again within one process, and how its
 * signals treat receivers that throw. Starts are counted: the first one builds the services and
 * the stop that brings the count back to 0 takes them down. Hooks record the names of the steps in
 * two global lists, while snapshots of the service pointers show what exists at a given moment.
 * The cycle tests need a count of 0 on entry, and the fixture brings it back to 0 afterwards.
 */
#include "foundation/core/GAllocatorIdler.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GIdleTimeManager.h"
#include "foundation/core/GProgressCenter.h"
#include "foundation/core/GReceiver.h"
#include "foundation/system/GUserMessageHandler.h"
#include "foundation/files/GFileType.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/prefs/GTrace.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/DumpTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
class Throwing : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t signalID, const GEmptyMessage&) override
    {
        // Counts before throwing, so that a call is seen even though it never returns normally.
        ++mCalls;
        // One signal throws the library's own exception and the other a standard one, because the
        // log words them differently: a number for the first, the what() text for the second.
        if (signalID == 100)
            throw GSimpleException(40068);
        throw std::runtime_error("tick failed");
    }
    int mCalls = 0;
};
} // namespace

TEST(GBasicFrameworkSignalTest, TimerSignalsKeepReceiverExceptionsAndLogThem)
{
    GBasicFramework framework;
    dumptest::DumpScope dump;
    // The log has to go to standard output, since that is what the capture below reads.
    GDump::gDump.SetStdoutOutput(true);
    Throwing receiver;
    receiver.Listen(100);
    receiver.Listen(101);

    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(GBasicFramework::SendIdleSignal());
    EXPECT_NO_THROW(GBasicFramework::SendFastIdleSignal());
    // Sends the first signal again: a receiver that threw must still be registered. Two idle
    // signals and one fast one make the three calls expected below.
    EXPECT_NO_THROW(GBasicFramework::SendIdleSignal());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(receiver.mCalls, 3) << "every tick fires again";
    EXPECT_NE(output.find("signal 100: exception 40068"), std::string::npos) << output;
    EXPECT_NE(output.find("signal 101: tick failed"), std::string::npos) << output;
}

namespace
{
// Global because the hooks are plain function pointers and can carry no object with them.
std::vector<std::string> gStartSteps;
std::vector<std::string> gStopSteps;

void RecordStart(const char* name)
{
    gStartSteps.push_back(name);
}

void RecordStop(const char* name)
{
    gStopSteps.push_back(name);
}

class Counter : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t, const GEmptyMessage&) override { ++mCalls; }
    int mCalls = 0;
};

class CountingCommand : public GCommand
{
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the command,
    // including one that still waits in the queue.
    explicit CountingCommand(int& runs) : mRuns(runs) {}
    void Execute() override { ++mRuns; }

private:
    int& mRuns;
};

class GBasicFrameworkCycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A start left over from elsewhere would turn the first Initialize into a nested one, and
        // no steps would be recorded.
        ASSERT_EQ(GBasicFramework::GetStartCount(), 0);
        gStartSteps.clear();
        gStopSteps.clear();
        gBasicFrameworkStartStepHookForTesting = &RecordStart;
        gBasicFrameworkStopStepHookForTesting = &RecordStop;
    }
    void TearDown() override
    {
        // The hooks go first, so the stops below are not recorded. The loop makes up for a test
        // that ended early with starts still open.
        gBasicFrameworkStartStepHookForTesting = nullptr;
        gBasicFrameworkStopStepHookForTesting = nullptr;
        while (GBasicFramework::GetStartCount() > 0)
            GBasicFramework::Terminate();
    }
};

// The services that foundation start installs, as far as they can be seen
// from outside.
struct Services
{
    // These pointers are only looked at and compared, never freed here. After the last stop a
    // snapshot is good for nothing but its null checks.
    GEncoding* mASCII;
    GEncoding* mUnicode;
    GEncoding* mWinAnsi;
    GProgressCenter* mProgress;
    GUserMessageHandler* mQueue;
    GIdleTimeManager* mIdle;
    GAllocatorIdler* mIdler;
    GFileType* mPDFKind;
    GTrace* mTrace;
    GLanguageList* mLanguages;

    static Services Now()
    {
        // The values follow the order of the fields, so a new service needs its place in both
        // lists and in the three checks below.
        return Services{GASCIIEncoding::GetInstance(),
                        GUnicodeEncoding::GetInstance(),
                        GWinAnsiEncoding::GetInstance(),
                        GProgressCenter::GetInstance(),
                        GUserMessageHandler::GetInstance(),
                        GIdleTimeManager::GetInstance(),
                        GAllocatorIdler::GetInstance(),
                        GFileType::FindByID(1),
                        GTrace::GetInstance(),
                        GLanguageList::GetInstance()};
    }
    bool AllThere() const
    {
        return mASCII && mUnicode && mWinAnsi && mProgress && mQueue && mIdle && mIdler && mPDFKind &&
               mTrace && mLanguages;
    }
    // Not the opposite of AllThere: with some services present and others missing, both return
    // false, so a half-finished start or stop fails either check.
    bool NoneThere() const
    {
        return !mASCII && !mUnicode && !mWinAnsi && !mProgress && !mQueue && !mIdle && !mIdler && !mPDFKind &&
               !mTrace && !mLanguages;
    }
    // Compares addresses, not contents, so a nested start or stop that replaced a service with a
    // new object is noticed.
    bool operator==(const Services& o) const
    {
        return mASCII == o.mASCII && mUnicode == o.mUnicode && mWinAnsi == o.mWinAnsi &&
               mProgress == o.mProgress && mQueue == o.mQueue && mIdle == o.mIdle && mIdler == o.mIdler &&
               mPDFKind == o.mPDFKind && mTrace == o.mTrace && mLanguages == o.mLanguages;
    }
};

std::string UTF8(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

// Twelve steps, compared by exact text and position, so renaming or moving a step means changing
// this list too.
const std::vector<std::string> kStartOrder = {
    "platform",           "platform encoding", "glyph-name tables", "allocator idler",
    "built-in encodings", "progress centre",   "trace settings",    "string manager",
    "preference layer",   "file kinds",        "idle-time manager", "user-message queue",
};

// Fifteen steps, and not simply the start order reversed. "platform" has no stop step, while
// special folders, string folder, signal registry and language list appear here without a start
// step. The preference layer also goes before the idle-time manager, although it started earlier.
const std::vector<std::string> kStopOrder = {
    "user-message queue", "preference layer", "idle-time manager", "file kinds",         "special folders",
    "allocator idler",    "string folder",    "signal registry",   "language list",      "string manager",
    "trace settings",     "progress centre",  "glyph-name tables", "built-in encodings", "platform encoding",
};
} // namespace

TEST_F(GBasicFrameworkCycleTest, StepsRunInOrderOnceForThreeNestedStartsAndStops)
{
    EXPECT_TRUE(Services::Now().NoneThere());
    for (int depth = 1; depth <= 3; ++depth)
    {
        EXPECT_TRUE(GBasicFramework::Initialize());
        EXPECT_EQ(GBasicFramework::GetStartCount(), depth);
    }
    // Three starts but one set of twelve steps: the second and third merely raised the count.
    EXPECT_EQ(gStartSteps, kStartOrder) << "the start sequence runs once, in order";
    const Services started = Services::Now();
    EXPECT_TRUE(started.AllThere());

    // From a count of 3, the two stops here leave 2 and then 1, and the services must be the same
    // objects as before.
    for (int depth = 2; depth >= 1; --depth)
    {
        GBasicFramework::Terminate();
        EXPECT_EQ(GBasicFramework::GetStartCount(), depth);
        EXPECT_TRUE(gStopSteps.empty()) << "only the last stop stops";
        EXPECT_TRUE(Services::Now() == started);
    }
    GBasicFramework::Terminate();
    EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
    EXPECT_EQ(gStopSteps, kStopOrder) << "the stop sequence runs once, in order";
    EXPECT_TRUE(Services::Now().NoneThere());
    // Looking up a text with no tables loaded gives an empty string, so late callers need no
    // special check.
    EXPECT_TRUE(GStringManager::GetString(2401).IsEmpty()) << "no string tables after stop";

    // A stop too many changes nothing.
    GBasicFramework::Terminate();
    // The count stays at 0 rather than going to -1, which would make the next start look like
    // something other than the first.
    EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
    EXPECT_EQ(gStopSteps.size(), kStopOrder.size());
    EXPECT_EQ(gStartSteps.size(), kStartOrder.size());
}

TEST_F(GBasicFrameworkCycleTest, FullStopAndNewStartRebuildEveryRegistry)
{
    // Each round leaves its own text, file kind and preference module behind for the next round to
    // find gone. The first round has nothing to find, so the loop needs at least two.
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        GBasicFramework::Initialize();
        // Two nested starts, matched by the two stops further down; the services go at the second
        // of them.
        GBasicFramework::Initialize();
        ASSERT_TRUE(Services::Now().AllThere());

        // The built-in string tables are there, and a program's own table
        // joins them.
        EXPECT_EQ(UTF8(GStringManager::GetString(2401)), "January");
        EXPECT_EQ(UTF8(GStringManager::GetString(2413)), "%2 %1, %3");
        EXPECT_EQ(UTF8(GStringManager::GetString(921032)), "English");
        EXPECT_EQ(UTF8(GStringManager::GetString(7000)), "PDF Files");
        EXPECT_FALSE(GStringManager::GetString(40068).IsEmpty());
        EXPECT_TRUE(GStringManager::GetString(880001).IsEmpty())
            << "the program's text of the last run is gone";
        static const GStringTableEntry kOwn[] = {{880001, "Own text"}};
        // The id 880001 was empty just above, so the text found next can only come from this
        // table.
        GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kOwn, 1, false);
        EXPECT_EQ(UTF8(GStringManager::GetString(880001)), "Own text");

        // File kinds: the built-in ones, and a program's own kind lasts until stop.
        EXPECT_EQ(GFileType::FindByID(880002), nullptr) << "the program's kind of the last run is gone";
        GFileType::CreateType(GString("Own kind"), GString("own"), 880002);
        EXPECT_NE(GFileType::FindByID(880002), nullptr);
        EXPECT_EQ(GFileType::FindByID(1)->GetExtensionRef(), GString("pdf"));

        // Encodings work.
        GString text("abc", GWinAnsiEncoding::GetInstance());
        EXPECT_EQ(UTF8(text), "abc");
        EXPECT_EQ(UTF8(GStringManager::GetString(1300)), "Points") << "the unit texts";

        // The preference layer starts without modules; one of this run lasts
        // until stop.
        EXPECT_EQ(GPreferences::GetEncoding(), GUnicodeEncoding::GetInstance());
        EXPECT_EQ(GPreferences::GetModule(-5), nullptr) << "the module of the last run is gone";
        // Not removed by this test: the stop has to do it, and the check before this line proves
        // it in the next round.
        GPreferences::AddModule(-5, new GPrefMemoryModule, true);
        EXPECT_NE(GPreferences::GetModule(-5), nullptr);

        // The queue and the idle-time manager start empty; a command still
        // queued at stop never runs.
        EXPECT_EQ(GUserMessageHandler::GetInstance()->GetQueuedCount(), 0);
        EXPECT_FALSE(GIdleTimeManager::GetInstance()->HasTasks());
        // Declared inside the round, so it starts at 0 and outlives both stops, as the posted
        // command holds a reference to it.
        int runs = 0;
        GUserMessageHandler::GetInstance()->Post(std::make_unique<CountingCommand>(runs));

        // Signals start without receivers.
        Counter counter;
        GBasicFramework::SendUnitsChangedSignal();
        // The counter exists but has not called Listen yet, so the signal must pass it by.
        EXPECT_EQ(counter.mCalls, 0);
        counter.Listen(105);
        GBasicFramework::SendUnitsChangedSignal();
        EXPECT_EQ(counter.mCalls, 1);

        GBasicFramework::Terminate();
        GBasicFramework::Terminate();
        EXPECT_TRUE(Services::Now().NoneThere());

        // Starts again while the counter object is still alive and has not stopped listening
        // itself. Had its registration survived the stop, the next signal would raise its count to
        // 2.
        GBasicFramework::Initialize();
        GBasicFramework::SendUnitsChangedSignal();
        EXPECT_EQ(counter.mCalls, 1) << "a receiver of the last run is not called after a restart";
        // Gives a command that outlived the stop an occasion to run before the count is checked.
        GBasicFramework::SendIdleSignal();
        EXPECT_EQ(runs, 0) << "the queued command was deleted at stop";
        // The stop already dropped this registration, so the call must also cope with a receiver
        // that is no longer listed.
        counter.StopListening(105);
        // Ends the single start made after the restart, so the next round begins again from a
        // count of 0.
        GBasicFramework::Terminate();
    }
}
