// The server program as a child process: its texts, its exit status, and
// a run that a taken port or a stop request ends. The tests run in a network
// namespace of their own, so the detection port is theirs.

#include "foundation/tests/support/ScratchFolder.h"
#include "support/DetectionPorts.h"
#include "support/PortHolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// RunServer starts the program, gathers standard output and standard error into one text through a
// pipe, and returns that text with the exit status for the tests to search. Reading goes on until
// the output ends, an error occurs or the deadline passes, and then the child is reaped. The runs
// that open ports get a scratch folder and ports of their own, and a PortHolder occupies the one
// whose loss is being tested.
extern char** environ;

namespace
{
struct Result
{
    std::string mOutput;
    // Stays -1 when the program could not be started, and is -1 again when a signal ended it, so
    // neither can pass for an expected 0 or 1.
    int mStatus = -1;
};

// Runs the program with the arguments; when stopWhen appears in its output
// it gets SIGINT. Everything is bounded.
Result RunServer(std::vector<std::string> arguments, const std::string& stopWhen = "")
{
    // The first argument is also the path that posix_spawn opens; it does not search PATH.
    arguments.insert(arguments.begin(), QC_SERVER_PROGRAM);
    // The pointers lead into the strings of arguments, so that vector must not change from here
    // until the child is spawned. The program path is inserted beforehand for this reason.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 share one pipe, so a message is found whichever of the two it was
    // written to.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // Without this the child would hold a reading end of its own pipe and would not notice that
    // the parent had closed the other.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its writing end. Otherwise read would not report the end of the
    // output after the child exits, and a run would last until the deadline.
    close(out[1]);
    Result result;
    if (spawned != 0)
    {
        close(out[0]);
        return result;
    }
    bool stopped = false;
    // One deadline covers the whole run, so a program that keeps writing cannot extend it. The
    // steady clock is unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char chunk[4096];
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
        {
            // SIGKILL cannot be caught, so the waitpid below returns, and the status comes out as
            // -1.
            kill(child, SIGKILL);
            break;
        }
        const ssize_t got = read(out[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        result.mOutput.append(chunk, static_cast<size_t>(got));
        // The search covers the text gathered so far and not just the last chunk, because the
        // marker may be split between two reads. The flag keeps the signal from being sent twice.
        if (!stopped && !stopWhen.empty() && result.mOutput.find(stopWhen) != std::string::npos)
        {
            kill(child, SIGINT);
            stopped = true;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An exit with code 1 gives 1; an end by SIGKILL or an unhandled SIGINT gives -1.
    result.mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

TEST(ServerProgramTest, UsageText)
{
    const Result result = RunServer({"-h"});
    EXPECT_EQ(0, result.mStatus);
    // Searching backwards from position 0 can match at the start alone, so this tests how the text
    // begins.
    EXPECT_EQ(0u, result.mOutput.rfind("\nQuarlexCorvaneServer [-mp port] [-sp port] [-sa <IP address>]\n"
                                       "                              [-h|v|i|u]\n"
                                       "-h / -help                  Print this information.\n",
                                       0))
        << result.mOutput;
    EXPECT_NE(
        std::string::npos,
        result.mOutput.find("                            Use \"-sp default\" to restore the default port.\n"
                            "Additional options for trouble shooting purposes: \n"));
    EXPECT_NE(std::string::npos, result.mOutput.find("-dsoap"));
}

TEST(ServerProgramTest, VersionReport)
{
    const Result result = RunServer({"-v"});
    EXPECT_EQ(0, result.mStatus);
    EXPECT_EQ(0u, result.mOutput.rfind("******* Start Quarlex Corvane Service Info ***\n", 0))
        << result.mOutput;
    // The lines are looked for one by one, so their order is not checked. The version is a literal
    // and has to follow the program's.
    for (const char* line : {"Application:\tVelmora Quarlex Corvane Service\n",
                             "Version:\t26.11 Build 26110222\n", "ManageServer\tNot Running\n",
                             "SyncServer\tNot Running\n", "******* End Quarlex Corvane Service Info ***\n"})
        EXPECT_NE(std::string::npos, result.mOutput.find(line)) << line;
}

TEST(ServerProgramTest, TakenManagementPortsEndTheRun)
{
    ScratchFolder folder;
    // Holds the port until the end of the test, thus for the whole run. The -sp port is a free
    // one, which leaves this as the obstacle.
    PortHolder taken;
    const Result result =
        RunServer({"-zvk_GlobalSharedVelmoraPreferences", folder.Path(), "-mp", std::to_string(taken.Port()),
                   "-sp", std::to_string(PortHolder::FreeTcpPort())});
    EXPECT_EQ(1, result.mStatus);
    EXPECT_NE(
        std::string::npos,
        result.mOutput.find("A general communication error (SOAP) has occurred: No valid master socket.\n"))
        << result.mOutput;
}

TEST(ServerProgramTest, TakenDetectionPortEndsTheRun)
{
    QC_SKIP_WHEN_DETECTION_PORTS_TAKEN(detection_ports::kServer);
    ScratchFolder folder;
    // A datagram socket, since detection uses UDP; a TCP holder on the same number would not be in
    // the way.
    PortHolder detection(SOCK_DGRAM, 45100);
    // If the holder had another port, the server could start normally and run on until the
    // deadline kills it.
    ASSERT_EQ(45100, detection.Port());
    const Result result = RunServer({"-zvk_GlobalSharedVelmoraPreferences", folder.Path(), "-mp",
                                     std::to_string(PortHolder::FreeTcpPort()), "-sp",
                                     std::to_string(PortHolder::FreeTcpPort())});
    EXPECT_EQ(1, result.mStatus) << result.mOutput;
    EXPECT_NE(std::string::npos,
              result.mOutput.find("Could not listen on UDP port 45100: Address is already in use\n"))
        << result.mOutput;
}

TEST(ServerProgramTest, StopSignalEndsARunCleanly)
{
    QC_SKIP_WHEN_DETECTION_PORTS_TAKEN(detection_ports::kServer);
    ScratchFolder folder;
    const int manage = PortHolder::FreeTcpPort();
    const int sync = PortHolder::FreeTcpPort();
    // The signal goes out once "startup complete" has been read, so the start lines checked below
    // come from a server that was fully up.
    const Result result = RunServer({"-zvk_GlobalSharedVelmoraPreferences", folder.Path(), "-ds", "-dl", "5",
                                     "-mp", std::to_string(manage), "-sp", std::to_string(sync)},
                                    "startup complete");
    // The default action of SIGINT would give -1, so 0 shows that the program handled the signal
    // and exited by itself.
    EXPECT_EQ(0, result.mStatus) << result.mOutput;
    EXPECT_NE(std::string::npos, result.mOutput.find(" - Application soap server started (127.0.0.1:" +
                                                     std::to_string(manage) + ")"));
    EXPECT_NE(std::string::npos,
              result.mOutput.find(" - Client soap server started (:" + std::to_string(sync) + ")"));
    EXPECT_NE(std::string::npos,
              result.mOutput.find(" - PLinuxCVTServerDetectorReply listening on port 45100"));
    EXPECT_NE(std::string::npos, result.mOutput.find(" Quarlex Corvane server received stop signal..."));
    // The settings file lies in the scratch folder, which shows that the run took its preferences
    // folder from the argument.
    EXPECT_EQ(0, access((folder.Path() + "/Quarlex Corvane/QuarlexCorvane_1.config").c_str(), F_OK));
}
