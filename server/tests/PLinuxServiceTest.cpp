/*
 * Drives PLinuxService in three ways: its run loop in this process, a child program ended by real
 * signals, and the installation of a systemd unit. The loop tests mostly put RunLoop on a
 * std::async thread while TickRecorder collects the periodic signals, so a test can wait until the
 * loop turns before it stops it. The install tests point the static unit folder and systemctl path
 * into a scratch folder, where a shell script logs its arguments and can be told to fail. Those
 * settings outlive a test object, so TearDown sets them again.
 */
#include "server/core/platform/PLinuxService.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "server/core/GService.h"
#include "support/ChildProcess.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;

constexpr int kSlowIdleSignal = 100;
constexpr int kFastIdleSignal = 101;
constexpr const char* kUnitName = "com.velmora.QuarlexCorvaneService.service";

// Records on which threads the periodic signals arrive and runs an action on
// the first arrival of each.
class TickRecorder : public GReceiver<GEmptyMessage>
{
public:
    TickRecorder()
    {
        Listen(kSlowIdleSignal);
        Listen(kFastIdleSignal);
    }

    void Receive(int32_t signalID, const GEmptyMessage&) override
    {
        // Receive runs on the loop's thread while the test's thread may call OnBoth or Threads, so
        // one mutex guards the lists and the action. It stays locked while the action runs, so the
        // action must not call those two: a std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(mMutex);
        (signalID == kSlowIdleSignal ? mSlowThreads : mFastThreads).push_back(std::this_thread::get_id());
        if (signalID == kFastIdleSignal)
            mFast.Add();
        // True on the first signal that leaves both lists filled: after slow, slow, fast the
        // action runs in the third call, and then not again.
        if (!mSlowThreads.empty() && !mFastThreads.empty() && mOnBoth)
        {
            // A moved-from std::function has an unspecified state, so mOnBoth is also set to null;
            // otherwise the condition could hold again at the next tick.
            auto action = std::move(mOnBoth);
            mOnBoth = nullptr;
            action();
        }
    }

    // Does not look at the lists: if both signals have already come, the action waits for the next
    // one.
    void OnBoth(std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOnBoth = std::move(action);
    }

    // Handed out without taking mMutex, so a test blocked in WaitFor does not hold up Receive.
    Counter& FastTicks() { return mFast; }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A copy, so the caller can read it while ticks go on. Slow ids come first, then fast
        // ones, whatever the order of arrival.
        std::vector<std::thread::id> all = mSlowThreads;
        all.insert(all.end(), mFastThreads.begin(), mFastThreads.end());
        return all;
    }

private:
    std::mutex mMutex;
    std::vector<std::thread::id> mSlowThreads;
    std::vector<std::thread::id> mFastThreads;
    std::function<void()> mOnBoth;
    Counter mFast;
};

class PLinuxServiceLoopTest : public FoundationTest
{
};

TEST_F(PLinuxServiceLoopTest, StopFromAnotherThreadEndsTheRun)
{
    PLinuxService service;
    TickRecorder ticks;
    // The future is declared last and so destroyed first; its destructor waits for the thread,
    // which still uses the service.
    auto run = std::async(std::launch::async, [&] { service.RunLoop(GService::kService); });
    // Without this wait Stop could come before RunLoop, which also ends the run, and the test
    // would show nothing about a loop that is already turning.
    ASSERT_TRUE(ticks.FastTicks().WaitFor(2)) << "the loop turns";
    service.Stop();
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(service.IsStopped());
}

TEST_F(PLinuxServiceLoopTest, StopRunLoopBeforeARunEndsTheNextRunOnly)
{
    PLinuxService service;
    // With no run in progress the request is kept for the next RunLoop. It is weaker than Stop, so
    // IsStopped stays false.
    service.StopRunLoop();
    service.RunLoop(GService::kDefaultMode); // returns at once
    EXPECT_FALSE(service.IsStopped());

    // The request was used up: the next run turns until it is stopped.
    TickRecorder ticks;
    auto run = std::async(std::launch::async, [&] { service.RunLoop(GService::kDefaultMode); });
    ASSERT_TRUE(ticks.FastTicks().WaitFor(2));
    // A wait of zero only asks for the state: timeout means that RunLoop has not returned.
    EXPECT_EQ(run.wait_for(0s), std::future_status::timeout);
    service.StopRunLoop();
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
}

TEST_F(PLinuxServiceLoopTest, AfterStopEveryRunEndsAtOnce)
{
    PLinuxService service;
    service.Stop();
    service.RunLoop(GService::kService);
    // The second call tells Stop from StopRunLoop: a request used up by the first run would leave
    // this one turning on the test's own thread.
    service.RunLoop(GService::kService);
    EXPECT_TRUE(service.IsStopped());
}

TEST_F(PLinuxServiceLoopTest, TheTicksArriveOnTheLoopsThread)
{
    PLinuxService service;
    TickRecorder ticks;
    // Set before the run starts, so the first pair of ticks triggers it. It is called from inside
    // Receive, which makes this a stop from within the loop.
    ticks.OnBoth([&] { service.StopRunLoop(); });
    std::thread::id loopThread;
    auto run = std::async(std::launch::async,
                          [&]
                          {
                              // Written on the other thread and read only after wait_for has
                              // reported ready, which orders the two accesses.
                              loopThread = std::this_thread::get_id();
                              service.RunLoop(GService::kService);
                          });
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
    const auto threads = ticks.Threads();
    // The action needs one slow and one fast tick, so a run ended by it leaves at least two ids.
    ASSERT_GE(threads.size(), 2u);
    for (const auto& id : threads)
        EXPECT_EQ(id, loopThread);
}

// The service program stops on each of the three signals and then finds
// SIGPIPE ignored.
class PLinuxServiceSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(PLinuxServiceSignalTest, TheSignalEndsServiceMainAndTheProgramExitsNormally)
{
    ChildProcess child({QC_TEST_SERVICE_PROGRAM, "-service"});
    ASSERT_TRUE(child.IsStarted());
    // The signal must wait for this line: one that arrives before the program handles it would
    // kill the process by its default action.
    ASSERT_TRUE(child.WaitForLine("ready", 30s));
    ASSERT_EQ(::kill(child.GetPid(), GetParam()), 0);
    int status = 0;
    ASSERT_TRUE(child.WaitForExit(30s, status));
    // A process killed by the signal fails here, and only then does WTERMSIG have a meaning;
    // WEXITSTATUS is valid only after this check.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, PLinuxServiceSignalTest, ::testing::Values(SIGINT, SIGQUIT, SIGTERM),
                         [](const auto& info) {
                             // Ends each test name with the signal's name in place of the index 0,
                             // 1 or 2.
                             return info.param == SIGINT    ? "SIGINT"
                                    : info.param == SIGQUIT ? "SIGQUIT"
                                                            : "SIGTERM";
                         });

// Installing against a temporary unit folder and a systemctl stand-in that
// records its argument lists.
class PLinuxServiceInstallTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        // Only the path is set. The folder is not made here, so Install has to make it.
        mUnits = mScratch / "units";
        mCalls = mScratch / "calls";
        mExitFile = mScratch / "exit";
        const std::string fake = mScratch / "systemctl";
        std::ofstream script(fake);
        // The script writes one argument per line and closes each call with a line holding two
        // dashes. Without the exit file it ends with 0. Otherwise the file's text is the exit
        // code, or the word kill makes the script send itself SIGKILL, so that its caller sees a
        // signal and no exit code.
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << mCalls << "'\n"
               << "printf -- '--\\n' >> '" << mCalls << "'\n"
               << "if [ -f '" << mExitFile << "' ]; then\n"
               << "  code=$(cat '" << mExitFile << "')\n"
               << "  if [ \"$code\" = kill ]; then kill -9 $$; fi\n"
               << "  exit \"$code\"\n"
               << "fi\n";
        // The text must be flushed and the writer closed before the script runs, since Linux can
        // refuse to execute a file that is open for writing.
        script.close();
        ::chmod(fake.c_str(), 0755);
        PLinuxService::SetUnitFolder(GPathName::FromNativeBytes(mUnits));
        PLinuxService::SetSystemctlPath(GPathName::FromNativeBytes(fake));
        PLinuxService::SetInstallWaitStep(0ms);
    }

    void TearDown() override
    {
        PLinuxService::SetUnitFolder(GPathName::FromNativeBytes("/etc/systemd/system"));
        PLinuxService::SetSystemctlPath(GPathName::FromNativeBytes("/usr/bin/systemctl"));
        PLinuxService::SetInstallWaitStep(200ms);
    }

    // The argument lists of the calls so far, oldest first.
    std::vector<std::vector<std::string>> Calls()
    {
        std::vector<std::vector<std::string>> calls;
        std::ifstream log(mCalls);
        std::vector<std::string> current;
        for (std::string line; std::getline(log, line);)
        {
            // Only a line of exactly two dashes closes a list, so "--now" stays an argument. The
            // lines daemon-reload, --, enable, --now, unit name, -- give one list of one entry and
            // one of three. Without a log file the result is empty.
            if (line == "--")
            {
                calls.push_back(current);
                current.clear();
            }
            else
            {
                current.push_back(line);
            }
        }
        return calls;
    }

    void ForgetCalls() { ::unlink(mCalls.c_str()); }
    // The temporary stream closes at the end of the statement, so the code is on disk before the
    // next command starts. It applies to all later calls until it is overwritten.
    void FailWith(const std::string& code) { std::ofstream(mExitFile) << code; }
    std::string UnitPath() const { return mUnits + "/" + kUnitName; }

    std::string UnitText() const
    {
        std::ifstream file(UnitPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs a service with the option; its exit code and its output.
    int RunService(const char* option, std::string& output)
    {
        char program[] = "/srv/prog";
        std::string optionText = option;
        char* argv[] = {program, optionText.data(), nullptr};
        GService service(2, argv);
        service.SetDescription(GString("Quarlex Corvane Service"));
        ::testing::internal::CaptureStdout();
        const int result = service.Run();
        output = ::testing::internal::GetCapturedStdout();
        return result;
    }

    ScratchFolder mScratch;
    std::string mUnits;
    std::string mCalls;
    std::string mExitFile;
};

using CallList = std::vector<std::vector<std::string>>;

TEST_F(PLinuxServiceInstallTest, WritesTheUnitWithEveryCharacterStandingForItself)
{
    PLinuxService service;
    // In a unit file systemd expands % specifiers, and in ExecStart also $ variables, so both are
    // doubled to stand for themselves. Inside the quoted path a quote and a backslash each get a
    // backslash in front. The tab in the description becomes a space.
    service.Install(GString::FromUTF8("Quarlex 100% sure\tserver"),
                    GPathName::FromNativeBytes("/opt/q c/\"x\"\\y%z$HOME/server"));
    EXPECT_EQ(UnitText(), "[Unit]\n"
                          "Description=Quarlex 100%% sure server\n"
                          "\n"
                          "[Service]\n"
                          "ExecStart=\"/opt/q c/\\\"x\\\"\\\\y%%z$$HOME/server\" -service\n"
                          "KillSignal=SIGINT\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n");
    struct stat status = {};
    ASSERT_EQ(::stat(UnitPath().c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions, which must be read-only for
    // everybody.
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    // The reload comes first so that systemd knows the new unit when it is enabled and started.
    EXPECT_EQ(Calls(), (CallList{{"daemon-reload"}, {"enable", "--now", kUnitName}}));
    EXPECT_TRUE(service.IsInstalled());
}

TEST_F(PLinuxServiceInstallTest, WithoutADescriptionTheUnitHasNoDescriptionLine)
{
    PLinuxService service;
    service.Install(GString(), GPathName::FromNativeBytes("/usr/sbin/server"));
    EXPECT_EQ(UnitText(),
              "[Unit]\n\n[Service]\nExecStart=\"/usr/sbin/server\" -service\nKillSignal=SIGINT\n\n"
              "[Install]\nWantedBy=multi-user.target\n");
}

TEST_F(PLinuxServiceInstallTest, AReinstallFirstRemovesTheOldUnit)
{
    PLinuxService service;
    service.Install(GString("first"), GPathName::FromNativeBytes("/usr/sbin/server"));
    ForgetCalls();
    service.Install(GString("second"), GPathName::FromNativeBytes("/usr/sbin/server"));
    // The first two calls remove the old unit, just as -uninstall does; the last two are those of
    // a fresh install.
    EXPECT_EQ(Calls(), (CallList{{"disable", "--now", kUnitName},
                                 {"daemon-reload"},
                                 {"daemon-reload"},
                                 {"enable", "--now", kUnitName}}));
    EXPECT_NE(UnitText().find("Description=second\n"), std::string::npos);
}

TEST_F(PLinuxServiceInstallTest, InstallAndUninstallThroughTheCommandLine)
{
    std::string output;
    EXPECT_EQ(RunService("-install", output), 0);
    EXPECT_EQ(output, "");
    EXPECT_NE(UnitText().find("Description=Quarlex Corvane Service\n"), std::string::npos);
    ForgetCalls();

    EXPECT_EQ(RunService("-uninstall", output), 0);
    EXPECT_EQ(Calls(), (CallList{{"disable", "--now", kUnitName}, {"daemon-reload"}}));
    EXPECT_NE(::access(UnitPath().c_str(), F_OK), 0) << "the unit file is gone";
}

TEST_F(PLinuxServiceInstallTest, UninstallWithoutAUnitRunsNothing)
{
    std::string output;
    EXPECT_EQ(RunService("-uninstall", output), 0);
    // With no unit file there is nothing to disable, and the run still counts as a success.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PLinuxServiceInstallTest, AFailingCommandIsAnError)
{
    // An exit code is reported as its number, a death by signal as "signal" and its number. Run
    // returns 1 for both, not the command's own code.
    const struct
    {
        const char* exit;
        const char* reported;
    } cases[] = {{"3", "3"}, {"kill", "signal 9"}};
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.exit);
        FailWith(testCase.exit);
        std::string output;
        EXPECT_EQ(RunService("-install", output), 1);
        const std::string ending =
            std::string("Application returned error code: ") + testCase.reported + "\n";
        // Keeps the subtraction below from wrapping around when the output is shorter than the
        // expected ending.
        ASSERT_GE(output.size(), ending.size());
        EXPECT_EQ(output.substr(output.size() - ending.size()), ending);
        // The space after the name makes the match require that arguments follow the path.
        EXPECT_NE(output.find(mScratch / "systemctl "), std::string::npos)
            << "the command line is named: " << output;
    }
}

TEST_F(PLinuxServiceInstallTest, ACommandThatCannotStartIsAnError)
{
    PLinuxService::SetSystemctlPath(GPathName::FromNativeBytes(mScratch / "missing"));
    PLinuxService service;
    try
    {
        service.Install(GString(), GPathName::FromNativeBytes("/usr/sbin/server"));
        ADD_FAILURE() << "no exception";
    }
    catch (const GException& exception)
    {
        EXPECT_EQ(exception.GetMessageID(), 40074);
    }
}

TEST_F(PLinuxServiceInstallTest, AUnitFolderThatCannotBeMadeEndsTheRunWithCodeOne)
{
    // A regular file stands where a parent folder is needed, so making the folder fails even for
    // root, whom permissions would not stop.
    std::ofstream(mScratch / "file") << "x";
    PLinuxService::SetUnitFolder(GPathName::FromNativeBytes(mScratch / "file/units"));
    std::string output;
    EXPECT_EQ(RunService("-install", output), 1);
    EXPECT_FALSE(output.empty());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PLinuxServiceInstallTest, AControlCharacterInThePathStopsTheInstallBeforeAnythingRuns)
{
    PLinuxService service;
    // Newline, tab and DEL. Unlike the description, where a tab turns into a space, a path cannot
    // be altered without naming another file, so it is refused.
    for (const char* path : {"/opt/a\nb/server", "/opt/a\tb/server", "/opt/a\x7f/server"})
    {
        try
        {
            service.Install(GString(), GPathName::FromNativeBytes(path));
            ADD_FAILURE() << "no exception";
        }
        catch (const GException& exception)
        {
            EXPECT_EQ(exception.GetMessageID(), 40068);
        }
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(::access(UnitPath().c_str(), F_OK), 0);
}
} // namespace
