// The push sender on a stand-in call: a connection whose call hangs delays
// only its own pushes, a newer push of a waiting kind folds into it, the
// queue is bounded and its threads stay while work may come.

#include "server/clients/GCVTPushSender.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "foundation/system/GDumpStream.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using string_test::FromUtf8;

// Upper limit for waiting until idle, for closing and for a hanging call. The waits end as soon as
// their condition holds, so a passing test does not spend this time.
constexpr std::chrono::milliseconds kBound{30000};

// Clients differ only in their port, which is how the tests tell connections apart. The URL and
// the peer address differ on purpose: the log check further down expects the address, not "desk".
GCVTConnectionInfo Client(int port)
{
    GCVTConnectionInfo client;
    client.mUserName = GString("anna");
    client.mURL = GBuffer("http://desk");
    client.mPort = port;
    client.mPeerAddress = GBuffer("127.0.0.1");
    return client;
}

// Shorthand for one file of a push, so that a test can write a whole update as a braced list.
struct File
{
    const char* mPath;
    bool mDelete;
    const char* mContent; // nullptr: no attachment
};

// An update of the kind with the files, and its contents.
GCVCUpdateData Update(int32_t code, const std::vector<File>& files, GTable<GBuffer>& outContents,
                      bool restricted = false)
{
    GCVCUpdateData update;
    update.mFileType = code;
    update.mRestricted = restricted;
    // Emptied first because the indexes are counted from the start of this table, and callers may
    // pass one that was used before.
    outContents.RemoveAll();
    for (const File& file : files)
    {
        GCVCFileUpdateInfo entry{GPathName(FromUtf8(file.mPath)), file.mDelete, -1};
        if (file.mContent != nullptr)
        {
            // The count before the append is the index the content is about to get: two files with
            // content get 0 and 1, and a deletion between them keeps -1.
            entry.mAttachmentIndex = outContents.GetCount();
            outContents.Append(GBuffer(file.mContent));
        }
        update.mFiles.Append(entry);
    }
    return update;
}

// "path:content" or "path:deleted" per entry, in order.
std::vector<std::string> Describe(const GCVCUpdateData& update, const GTable<GBuffer>& contents)
{
    std::vector<std::string> lines;
    // An index outside the table leaves the line as "path:" with nothing after it, so a wrong
    // index appears as a mismatch instead of a read past the end.
    for (const GCVCFileUpdateInfo& entry : update.mFiles)
    {
        std::string line = string_test::Utf8(entry.mPath.GetString()) + ":";
        if (entry.mDelete)
            line += "deleted";
        else if (entry.mAttachmentIndex >= 0 && entry.mAttachmentIndex < contents.GetCount())
            line += std::string(contents[entry.mAttachmentIndex].GetData(),
                                static_cast<size_t>(contents[entry.mAttachmentIndex].GetLength()));
        lines.push_back(line);
    }
    return lines;
}

// Puts a recording call into the process-wide sender. Each call is written down and counted, and
// calls to certain ports then wait at a gate, which lets a test look at the queue while a
// connection hangs.
class GCVTPushSenderTest : public FoundationTest
{
protected:
    struct Call
    {
        int mPort;
        int32_t mCode;
        std::vector<std::string> mFiles;
    };

    void SetUp() override
    {
        GDump::gDump.SetFilePath(GPathName(GString((mScratch / "dump.log").c_str())));
        GDump::gDump.SetFileOutput(true);
        Sender().Open();
        Sender().SetCall(
            [this](const GCVTConnectionInfo& client, const GCVCUpdateData& update,
                   const GTable<GBuffer>& attachments, int32_t code)
            {
                {
                    // The lock covers only the recording. Held during the wait below, it would
                    // stop every other thread from recording its call and block Calls() as well.
                    std::lock_guard<std::mutex> lock(mMutex);
                    mCalls.push_back(Call{client.mPort, code, Describe(update, attachments)});
                }
                // Counted after recording, so once WaitFor(n) succeeds, Calls() returns at least n
                // entries.
                mCalled.Add();
                // Ports 1000 and 4000 upwards hang; those between, such as 2000 or 3000, return at
                // once.
                if (client.mPort == kHangingPort || client.mPort >= kHangingPorts)
                    mRelease.Wait(kBound);
                return true;
            });
    }

    void TearDown() override
    {
        // The order matters. The gate opens first so that hanging calls can finish, and Close then
        // waits for them. Only after that may the call be removed, since it uses this fixture, and
        // the sender is opened again because later tests share it.
        mRelease.Open();
        EXPECT_EQ(Sender().Close(kBound), 0);
        Sender().SetCall(nullptr);
        Sender().Open();
    }

    static GCVTPushSender& Sender() { return GCVTPushSender::Shared(); }

    void Send(int port, int32_t code, const std::vector<File>& files)
    {
        // The contents are shared because sending goes on in other threads after this function has
        // returned.
        auto contents = std::make_shared<GTable<GBuffer>>();
        const GCVCUpdateData update = Update(code, files, *contents);
        EXPECT_TRUE(Sender().Send(Client(port), update, contents, nullptr));
    }

    // Returns a copy made under the lock, since sender threads may still be adding calls while a
    // test looks at the list.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

    std::string Log() { return dumptest::ReadFile(mScratch / "dump.log"); }

    static constexpr int kHangingPort = 1000;
    // This port and those above hang too.
    static constexpr int kHangingPorts = 4000;

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    std::mutex mMutex;
    std::vector<Call> mCalls;
    // Not reset within a test, so waits name running totals: 1 for the first call, then 41 after
    // forty more.
    Counter mCalled;
    // Stays open once opened, because pushes queued behind a hanging call pass through it as well.
    Gate mRelease;
};

TEST_F(GCVTPushSenderTest, AHangingConnectionDelaysOnlyItsOwnPushes)
{
    Send(kHangingPort, 5, {{"a.val", false, "1"}});
    // The first push must already be in its call. If it were still waiting, the next pushes of its
    // kind would fold into it and the counts below would be off.
    ASSERT_TRUE(mCalled.WaitFor(1));
    // While its call hangs: two more of its kind fold into one, the newest
    // content winning; another kind waits behind them.
    Send(kHangingPort, 5, {{"a.val", false, "2"}, {"b.val", false, "b"}});
    Send(kHangingPort, 5, {{"a.val", false, "3"}, {"c.val", true, nullptr}});
    Send(kHangingPort, 29, {{"w.vqws", false, "w"}});
    // Other connections go out at once.
    for (int port = 2000; port < 2040; ++port)
        Send(port, 5, {{"a.val", false, "x"}});
    // One hanging call and the forty ports from 2000 to 2039. The three later pushes to the
    // hanging connection must not have started.
    ASSERT_TRUE(mCalled.WaitFor(41));
    EXPECT_EQ(Calls().size(), 41u);

    mRelease.Open();
    ASSERT_TRUE(Sender().WaitForIdle(kBound));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 43u);
    EXPECT_EQ(calls[41].mPort, kHangingPort);
    EXPECT_EQ(calls[41].mCode, 5);
    // The later push names a.val again, so the earlier entry goes and the new one comes after
    // b.val. From a:2, b and then a:3, c deleted remains b, a:3, c deleted.
    EXPECT_EQ(calls[41].mFiles, (std::vector<std::string>{"b.val:b", "a.val:3", "c.val:deleted"}));
    EXPECT_EQ(calls[42].mCode, 29);
    EXPECT_EQ(calls[42].mFiles, (std::vector<std::string>{"w.vqws:w"}));
}

TEST_F(GCVTPushSenderTest, ABatchReachesEachConnectionOnceAndFoldsIntoAWaitingPush)
{
    // The sender is shared and its count runs on across tests, so only the difference from here
    // says anything.
    const int64_t droppedBefore = Sender().GetDroppedCount();
    Send(kHangingPort, 5, {{"a.val", false, "1"}});
    ASSERT_TRUE(mCalled.WaitFor(1));
    // One batch: pushes of one shared update to many connections, with two
    // more of the waiting kind and another kind for the hanging one among
    // them, in the order they must fold.
    const auto push = [](int port, int32_t code, const std::vector<File>& files)
    {
        // Each of these pushes gets its own update and contents, unlike the batch below, where 300
        // connections point to the same ones.
        auto contents = std::make_shared<GTable<GBuffer>>();
        auto update = std::make_shared<const GCVCUpdateData>(Update(code, files, *contents));
        return GCVTPushSender::Outgoing{std::make_shared<const GCVTConnectionInfo>(Client(port)), update,
                                        contents, nullptr};
    };
    constexpr int kOthers = 300;
    std::vector<GCVTPushSender::Outgoing> pushes;
    pushes.push_back(push(kHangingPort, 5, {{"a.val", false, "2"}, {"b.val", false, "b"}}));
    const GCVTPushSender::Outgoing shared = push(2000, 5, {{"a.val", false, "x"}});
    for (int port = 2000; port < 2000 + kOthers; ++port)
        pushes.push_back(GCVTPushSender::Outgoing{std::make_shared<const GCVTConnectionInfo>(Client(port)),
                                                  shared.mUpdate, shared.mContents, nullptr});
    pushes.push_back(push(kHangingPort, 5, {{"a.val", false, "3"}, {"c.val", true, nullptr}}));
    pushes.push_back(push(kHangingPort, 29, {{"w.vqws", false, "w"}}));
    pushes.push_back(GCVTPushSender::Outgoing{}); // no client: skipped
    // The result is the number of refused pushes. The entry without a client is not counted as
    // one, and the list comes back empty.
    EXPECT_EQ(Sender().SendAll(pushes), 0);
    EXPECT_TRUE(pushes.empty());
    // One on its own right after, whether the batch is sorted yet or not,
    // is the newest.
    Send(kHangingPort, 5, {{"a.val", false, "4"}});
    ASSERT_TRUE(mCalled.WaitFor(1 + kOthers));

    mRelease.Open();
    ASSERT_TRUE(Sender().WaitForIdle(kBound));
    const std::vector<Call> calls = Calls();
    // One call that hung, 300 for the other connections and two for the hanging one: its three
    // waiting pushes of kind 5 went out as a single call, followed by kind 29.
    ASSERT_EQ(calls.size(), 1u + kOthers + 2);
    std::map<int, int> others;
    std::vector<Call> hanging;
    for (const Call& call : calls)
    {
        if (call.mPort == kHangingPort)
        {
            hanging.push_back(call);
            continue;
        }
        ++others[call.mPort];
        EXPECT_EQ(call.mFiles, (std::vector<std::string>{"a.val:x"})) << call.mPort;
    }
    EXPECT_EQ(others.size(), static_cast<size_t>(kOthers));
    for (const auto& [port, count] : others)
        EXPECT_EQ(count, 1) << port;
    ASSERT_EQ(hanging.size(), 3u);
    EXPECT_EQ(hanging[1].mCode, 5);
    // Folding goes step by step: a:2, b, then b, a:3, c deleted, and finally b, c deleted, a:4. A
    // file that is named again moves to the end each time, which proves the order in which the
    // pushes were taken.
    EXPECT_EQ(hanging[1].mFiles, (std::vector<std::string>{"b.val:b", "c.val:deleted", "a.val:4"}));
    EXPECT_EQ(hanging[2].mCode, 29);
    EXPECT_EQ(Sender().GetDroppedCount(), droppedBefore);
}

TEST_F(GCVTPushSenderTest, FoldingKeepsTheEarlierFilesTheLaterPushDoesNotName)
{
    struct Row
    {
        std::vector<File> mEarlier;
        std::vector<File> mLater;
        std::vector<std::string> mFolded;
    };
    // Each row holds the earlier push, the later one and the expected result. In the last row the
    // earlier b.val is dropped and the later entries follow what is left, giving a:1, c:c, b:B
    // with three attachments instead of four.
    const Row rows[] = {
        {{}, {}, {}},
        {{{"a.val", false, "1"}}, {}, {"a.val:1"}},
        {{}, {{"a.val", true, nullptr}}, {"a.val:deleted"}},
        {{{"a.val", false, "1"}}, {{"a.val", true, nullptr}}, {"a.val:deleted"}},
        {{{"a.val", true, nullptr}}, {{"a.val", false, "2"}}, {"a.val:2"}},
        {{{"a.val", false, "1"}, {"b.val", false, "b"}},
         {{"c.val", false, "c"}, {"b.val", false, "B"}},
         {"a.val:1", "c.val:c", "b.val:B"}},
    };
    for (const Row& row : rows)
    {
        GTable<GBuffer> contents;
        GTable<GBuffer> laterContents;
        GCVCUpdateData update = Update(5, row.mEarlier, contents);
        // Only the later update is restricted, so the flag on the result can have come from
        // nowhere else.
        const GCVCUpdateData later = Update(5, row.mLater, laterContents, true);
        // Fold changes its first two arguments in place and leaves the later push as it is.
        GCVTPushSender::Fold(update, contents, later, laterContents);
        EXPECT_EQ(Describe(update, contents), row.mFolded);
        EXPECT_TRUE(update.mRestricted) << "the later flag";
        // Only the attachments the entries use, in their order.
        int attached = 0;
        // Entries with content must use 0, 1, 2 and so on without gaps. Together with the count
        // below, this shows that replaced content is gone: "1" followed by a deletion leaves no
        // attachment.
        for (const GCVCFileUpdateInfo& entry : update.mFiles)
        {
            if (entry.mAttachmentIndex >= 0)
            {
                EXPECT_EQ(entry.mAttachmentIndex, attached);
                ++attached;
            }
        }
        EXPECT_EQ(contents.GetCount(), attached);
    }
}

TEST_F(GCVTPushSenderTest, TheQueueIsBoundedAndWhatItDropsIsLoggedAndCounted)
{
    // Every thread hangs in a call, so all that comes next waits.
    for (int port = kHangingPorts; port < kHangingPorts + GCVTPushSender::kGreatestThreads; ++port)
        Send(port, 0, {});
    // All threads must be inside a call before the queue is filled. A free thread would take
    // pushes out again, and the limit would not be reached exactly.
    ASSERT_TRUE(mCalled.WaitFor(GCVTPushSender::kGreatestThreads));
    const int64_t droppedBefore = Sender().GetDroppedCount();
    // The queue filled with a few kinds for each of many connections.
    constexpr int kKinds = 100;
    // Each pair of port and kind occurs once, so nothing folds and every push takes a place of its
    // own. Push 250 goes to port 4002 with kind 51. Kind 0, used for the hanging calls, is left
    // out.
    for (int push = 0; push < GCVTPushSender::kGreatestQueued; ++push)
        Send(kHangingPorts + push / kKinds, 1 + push % kKinds, {});
    EXPECT_EQ(Sender().GetDroppedCount(), droppedBefore);
    // A kind that waits still takes a newer push; a new one does not fit.
    Send(kHangingPorts, 7, {{"a.val", false, "1"}});
    auto contents = std::make_shared<GTable<GBuffer>>();
    // Kinds 1 to 100 wait for this port, so kind 101 has nothing to fold into and needs a new
    // place. Sender().Send is called directly because the fixture's Send expects success.
    EXPECT_FALSE(Sender().Send(Client(kHangingPorts), Update(kKinds + 1, {}, *contents), contents, nullptr));
    EXPECT_EQ(Sender().GetDroppedCount(), droppedBefore + 1);
    EXPECT_NE(Log().find(" GCVTPushSender - push of file type " + std::to_string(kKinds + 1) +
                         " to http://127.0.0.1:" + std::to_string(kHangingPorts) +
                         " dropped, the queue is full"),
              std::string::npos)
        << Log();
    // Many at once the same way: the waiting kind folds, the new one is
    // refused.
    std::vector<GCVTPushSender::Outgoing> pushes(2);
    // Kind 7 already waits for port 4001, put there by push 106 (106 / 100 = 1, 1 + 106 % 100 =
    // 7). Kind 102 does not wait for it, so exactly one of the two is refused.
    for (int32_t code : {7, kKinds + 2})
    {
        GCVTPushSender::Outgoing& push = pushes[code == 7 ? 0 : 1];
        push.mClient = std::make_shared<const GCVTConnectionInfo>(Client(kHangingPorts + 1));
        push.mUpdate = std::make_shared<const GCVCUpdateData>(Update(code, {}, *contents));
        push.mContents = contents;
    }
    EXPECT_EQ(Sender().SendAll(pushes), 1);
    EXPECT_TRUE(pushes.empty());
    EXPECT_EQ(Sender().GetDroppedCount(), droppedBefore + 2);
}

TEST_F(GCVTPushSenderTest, ThreadsStayWhileWorkComesAndAreBounded)
{
    // Port 3000 does not hang, and waiting for idle each time means there is never a second push
    // that would call for another thread.
    for (int i = 0; i < 200; ++i)
    {
        Send(3000, 5, {{"a.val", false, "1"}});
        ASSERT_TRUE(Sender().WaitForIdle(kBound));
    }
    // One after the other: the thread that sent the first sent them all.
    EXPECT_EQ(Sender().GetThreadCount(), 1);

    const int more = 20;
    for (int port = kHangingPorts; port < kHangingPorts + GCVTPushSender::kGreatestThreads + more; ++port)
        Send(port, 5, {});
    // The first 200 calls are still in the count. Of the hanging connections only as many as there
    // are threads can start; the other 20 wait in the queue.
    ASSERT_TRUE(mCalled.WaitFor(200 + GCVTPushSender::kGreatestThreads));
    EXPECT_EQ(Sender().GetThreadCount(), GCVTPushSender::kGreatestThreads);
    mRelease.Open();
    ASSERT_TRUE(Sender().WaitForIdle(kBound));
    // Once the gate is open, the 20 that waited are sent as well, so reaching the thread limit
    // delays pushes but loses none.
    EXPECT_EQ(Calls().size(), 200u + GCVTPushSender::kGreatestThreads + more);
}

} // namespace

namespace
{
// Memory of this process now held in RAM, taken from the VmRSS line of the Linux proc file system.
// The label has 6 characters; stol skips the blanks after it and stops at the unit.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    // Reached where the file or the line does not exist. The memory test treats a value that is
    // not positive as a failure.
    return -1;
}

// Pushes to 100 connections, each call answered at once; back when all went.
void PushRound(GCVTPushSender& sender, int pushes)
{
    for (int i = 0; i < pushes; ++i)
    {
        GTable<GBuffer> contents;
        const GCVCUpdateData update = Update(5, {{"a.val", false, "content of a push"}}, contents);
        sender.Send(Client(5000 + i % 100), update, std::make_shared<const GTable<GBuffer>>(contents),
                    nullptr);
        // Letting the sender run dry after every 1000 pushes keeps the backlog small, so the
        // measurement shows what stays behind and not how much is queued. A failed ASSERT leaves
        // only this function, and the calling test goes on.
        if (i % 1000 == 999)
        {
            ASSERT_TRUE(sender.WaitForIdle(kBound));
        }
    }
    ASSERT_TRUE(sender.WaitForIdle(kBound));
}
} // namespace

TEST_F(GCVTPushSenderTest, MemoryStaysFlatOverManyPushes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine";
#endif
#endif
    // The fixture's call does not suit this test: it would hang, since ports 5000 to 5099 lie
    // above kHangingPorts, and it would keep a record of every push, which is growth in itself.
    Sender().SetCall([](const GCVTConnectionInfo&, const GCVCUpdateData&, const GTable<GBuffer>&, int32_t)
                     { return true; });
    // The first 10,000 pushes bring threads and allocator to their working size, so the value
    // after them is the baseline. Another 90,000 make 100,000 in all.
    PushRound(Sender(), 10000);
    const long after10k = ResidentKiB();
    PushRound(Sender(), 90000);
    const long after100k = ResidentKiB();
    RecordProperty("ResidentKiBAfter10000", static_cast<int>(after10k));
    RecordProperty("ResidentKiBAfter100000", static_cast<int>(after100k));
    // Without this check, a system where the memory can't be read would pass: -1 is not greater
    // than -1 + -1 / 10, which is -1.
    ASSERT_GT(after10k, 0);
    // Allows a tenth more than the baseline, for example 55,000 KiB after 50,000. A leak on each
    // of the 90,000 further pushes would add up, while one-time allocations fit in the margin.
    EXPECT_LE(after100k, after10k + after10k / 10)
        << after10k << " KiB after 10,000, " << after100k << " KiB after 100,000";
    EXPECT_LE(Sender().GetThreadCount(), GCVTPushSender::kGreatestThreads);
}
