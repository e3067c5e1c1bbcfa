#include "AdminToolFixture.h"

#include "admin/tools/GCVATPathVerifier.h"

#include "e2e/support/RunningServer.h"
#include "support/ScratchFolder.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/errors/GLngString.h"

#include <QDeadlineTimer>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{
// The message is the verdict on the folder, empty when it is fine. The error says that the server
// answered but could not judge the folder; the verifier treats the two differently.
GCVAServiceSoap::LngStringRV Problem(const char* message, const char* error = "")
{
    GCVAServiceSoap::LngStringRV answer;
    answer.mLngString = message;
    answer.mError = error;
    return answer;
}

GTable<GPathName> Paths(std::initializer_list<const char*> texts)
{
    GTable<GPathName> paths;
    for (const char* text : texts)
        paths.Append(GPathName(text));
    return paths;
}

// The verifier's signals, caught on its own thread as "path|text".
class UpdateLog
{
public:
    explicit UpdateLog(GCVATPathVerifier* verifier)
    {
        // The direct connection runs the lambda on the verifier's thread. With the default kind
        // the signal would be queued for the thread of mContext, where no event loop runs, and
        // Take would find nothing. The mutex is needed because Take runs on the test's thread.
        QObject::connect(
            verifier, &GCVATPathVerifier::Updated, &mContext,
            [this](GPathName path, GString error)
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mSeen.push_back(GPathNameToQString(path).toStdString() + "|" +
                                GStringToQString(error).toStdString());
            },
            Qt::DirectConnection);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Hands over the entries and leaves the log empty, so that each step sees its own signals
        // alone.
        return std::exchange(mSeen, {});
    }

private:
    QObject mContext;
    std::mutex mMutex;
    std::vector<std::string> mSeen;
};

bool WaitIdle(GCVATPathVerifier* verifier)
{
    // True once the thread has ended, false after 60 seconds, so a stuck check fails the test
    // instead of hanging it.
    return verifier->wait(QDeadlineTimer(60000));
}

class GCVATPathVerifierTest : public StandInToolTest
{
protected:
    GCVATPathVerifier* Verifier() { return Tools()->GetPathVerifier(); }

    // The text passed as "before" shows whether GetError wrote anything: if it comes back as it
    // was, no problem is stored for the path.
    std::string ErrorOf(const char* path, const char* before = "")
    {
        GString text{before};
        Verifier()->GetError(GPathName(path), text);
        return GStringToQString(text).toStdString();
    }
};

// Whether the thread sleeps in the kernel (the destructor's wait).
bool IsSleeping(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads "pid (name) state ...", and the name may itself contain brackets, so the last
    // closing one is used. In "42 (probe) S 1" it is at index 9 and the state at 11. A thread that
    // is gone gives an empty text and counts as not sleeping.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}
} // namespace

TEST_F(GCVATPathVerifierTest, FoldersAreCheckedFrontFirstAndNeverTwice)
{
    // Must come before the paths are added, or /a could be finished before the queue is
    // rearranged.
    mServer.HoldCheckPath();
    Verifier()->AddPaths(Paths({"/a", "/b", "/c"}));
    // From here on /a has left the queue and just /b and /c wait in it. Moving /c forward gives
    // the order /a, /c, /b expected below.
    ASSERT_TRUE(mServer.WaitForHeldCheck());
    // While /a is in hand: /c moves to the front, /a again is not checked twice.
    Verifier()->AddPath(GPathName("/c"));
    Verifier()->AddPath(GPathName("/a"));
    mServer.ReleaseCheckPath();
    ASSERT_TRUE(mServer.WaitForCalls(3));
    ASSERT_TRUE(WaitIdle(Verifier()));
    EXPECT_EQ((std::vector<std::string>{"CheckPath(/a)", "CheckPath(/c)", "CheckPath(/b)"}),
              mServer.GetCalls());

    mServer.ClearCalls();
    Verifier()->AddPaths(Paths({"/x", "/y", "/z"}));
    ASSERT_TRUE(mServer.WaitForCalls(3));
    ASSERT_TRUE(WaitIdle(Verifier()));
    EXPECT_EQ((std::vector<std::string>{"CheckPath(/x)", "CheckPath(/y)", "CheckPath(/z)"}),
              mServer.GetCalls());
}

TEST_F(GCVATPathVerifierTest, FoldersInAnotherCaseAreTwo)
{
    // The two differ in the case of one letter. If they were taken as equal, the queue would merge
    // them and the second call would never come.
    Verifier()->AddPaths(Paths({"/a/B", "/a/b"}));
    ASSERT_TRUE(mServer.WaitForCalls(2));
    ASSERT_TRUE(WaitIdle(Verifier()));
    EXPECT_EQ((std::vector<std::string>{"CheckPath(/a/B)", "CheckPath(/a/b)"}), mServer.GetCalls());
}

TEST_F(GCVATPathVerifierTest, SignalsFollowTheProblemText)
{
    UpdateLog log(Verifier());
    auto& paths = mServer.GetScript().mPaths;
    const struct
    {
        GCVAServiceSoap::LngStringRV mAnswer;
        std::vector<std::string> mSignals;
        // What GetError leaves when it starts from "unchanged", so that word means no stored
        // problem. An empty value skips this comparison for the step.
        std::string mStored;
    } kSteps[] = {
        {Problem(""), {}, "unchanged"}, // fine, never had a problem
        {Problem("s 5206018 0"), {"/p|Path does not exist."}, "Path does not exist."},
        {Problem("s 5206018 0"), {}, "Path does not exist."},                // the same text again
        {Problem("s 5206019 0"), {"/p|No read access."}, "No read access."}, // changed
        {Problem("", "s 5206005 0"),
         {"/p|" + GStringToQString(GLngString(5206005).GetText()).toStdString()},
         ""},
        {Problem(""), {"/p|"}, "unchanged"}, // made good
    };
    for (const auto& step : kSteps)
    {
        paths["/p"] = step.mAnswer;
        // The log is not cleared between steps, so the wait is for one call more than before; a
        // fixed number would be met too early.
        const size_t calls = mServer.GetCalls().size();
        Verifier()->AddPath(GPathName("/p"));
        ASSERT_TRUE(mServer.WaitForCalls(calls + 1));
        ASSERT_TRUE(WaitIdle(Verifier()));
        EXPECT_EQ(step.mSignals, log.Take()) << step.mAnswer.mLngString;
        if (!step.mStored.empty())
        {
            EXPECT_EQ(step.mStored, ErrorOf("/p", "unchanged"));
        }
    }
    // Asking about no folders gives no error, and the last step has taken back the problem of /p.
    EXPECT_FALSE(Verifier()->HasAnyError(GTable<GPathName>()));
    EXPECT_FALSE(Verifier()->HasAnyError(Paths({"/p"})));
}

// A check that does not reach the server says nothing about the folder:
// its known problem stays and nothing is sent.
TEST_F(GCVATPathVerifierTest, AFailedCallKeepsTheProblem)
{
    UpdateLog log(Verifier());
    mServer.GetScript().mPaths["/p"] = Problem("s 5206018 0");
    Verifier()->AddPath(GPathName("/p"));
    ASSERT_TRUE(mServer.WaitForCalls(1));
    ASSERT_TRUE(WaitIdle(Verifier()));
    EXPECT_EQ(std::vector<std::string>{"/p|Path does not exist."}, log.Take());

    mServer.GetScript().mFaults = {"CheckPath"};
    Verifier()->AddPaths(Paths({"/p", "/q"}));
    // Three calls in total: the first check of /p and the two that fail. A faulted call is logged
    // as well, so it can be waited for.
    ASSERT_TRUE(mServer.WaitForCalls(3));
    ASSERT_TRUE(WaitIdle(Verifier()));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ("Path does not exist.", ErrorOf("/p"));
    // Nothing is known of /q, but /p still has its old problem, and one such path in the table is
    // enough.
    EXPECT_TRUE(Verifier()->HasAnyError(Paths({"/q", "/p"})));
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVATPathVerifierTest, DestructionWaitsForTheCheckInHandAndSendsNothingMore)
{
    // Made by the test and not taken from the tools, because the test itself has to delete it.
    auto* verifier = new GCVATPathVerifier();
    UpdateLog log(verifier);
    // Gives the held check a result that would normally be signalled, so the empty log at the end
    // shows that destruction suppressed it.
    mServer.GetScript().mPaths["/a"] = Problem("s 5206018 0");
    mServer.HoldCheckPath();
    verifier->AddPaths(Paths({"/a", "/b", "/c"}));
    ASSERT_TRUE(mServer.WaitForHeldCheck());
    std::atomic<pid_t> deleter{0};
    std::atomic<bool> deleted{false};
    std::thread thread(
        [&]
        {
            // Published before the delete, so the loop below can watch this thread fall asleep
            // inside the destructor.
            deleter = static_cast<pid_t>(::syscall(SYS_gettid));
            delete verifier;
            deleted = true;
        });
    // The check in hand ends only once the deleter waits for it.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The time limit ends the loop even if the thread never sleeps. Without this wait the check
    // could be released before the destructor has begun, and /b might be checked too.
    while ((deleter == 0 || !IsSleeping(deleter)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(deleted);
    mServer.ReleaseCheckPath();
    thread.join();
    // /b and /c were still queued and must be dropped, not worked off, when the verifier goes.
    EXPECT_EQ(std::vector<std::string>{"CheckPath(/a)"}, mServer.GetCalls());
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(AdminToolTest, TheRealServerReportsAMissingFolder)
{
    ScratchFolder preferences;
    e2e::RunningServer server({preferences.Path(), -1, {}});
    ASSERT_TRUE(server.Start()) << server.GetOutput();
    ASSERT_TRUE(ConnectTo(server.GetManagementPort()));
    GCVATPathVerifier* verifier = Tools()->GetPathVerifier();
    UpdateLog log(verifier);
    const std::string missing = preferences.Path() + "/missing";
    // The existing folder is the counterpart: it is checked as well but must produce no signal.
    verifier->AddPaths(Paths({missing.c_str(), preferences.Path().c_str()}));
    ASSERT_TRUE(WaitIdle(verifier));
    EXPECT_EQ(std::vector<std::string>{missing + "|Path does not exist."}, log.Take());
}
