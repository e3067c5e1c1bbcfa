/*
 * Runs a child program with its standard output on a pipe and lets a test wait for a line, the
 * whole output or the exit, each within a time bound. Reading goes through ReadSome, which appends
 * to mText, and the line functions search that text. mReaped records that the exit was collected,
 * after which the pid is no longer signalled. Output is taken from the pipe only while one of the
 * reading calls runs, so a child that fills the pipe blocks until then.
 */
#include "tests/programs/ChildProcess.h"

#include "foundation/platform/unix/PUNIXRetry.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& arguments)
{
    Start(arguments);
}

bool ChildProcess::Start(const std::vector<std::string>& arguments)
{
    // A child that has ended but was not reaped still counts as running here; IsRunning, Stop or
    // WaitForExit must collect it first.
    if ((mPid > 0 && !mReaped) || arguments.empty())
        return false;
    if (mOutput >= 0)
        ::close(mOutput);
    mOutput = -1;
    mPid = -1;
    // Close-on-exec, so children started at the same time by other threads
    // do not keep the pipe open.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 does not inherit close-on-exec, so the child keeps its output while
    // both original ends are closed.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        mPid = pid;
    // The parent gives up its write end too: while that is open, reading cannot meet the end of
    // the output, even after the child has exited.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    mOutput = ends[0];
    mReaped = false;
    mText.clear();
    mLineStart = 0;
    return mPid > 0;
}

ChildProcess::~ChildProcess()
{
    if (mPid > 0 && !mReaped)
    {
        ::kill(mPid, SIGKILL);
        int status = 0;
        PUNIXRetry(::waitpid, mPid, &status, 0);
    }
    if (mOutput >= 0)
        ::close(mOutput);
}

bool ChildProcess::IsRunning()
{
    if (mPid <= 0 || mReaped)
        return false;
    int status = 0;
    if (PUNIXRetry(::waitpid, mPid, &status, WNOHANG) == mPid)
        mReaped = true;
    return !mReaped;
}

void ChildProcess::Stop()
{
    if (mPid > 0 && !mReaped)
    {
        ::kill(mPid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        // With WNOHANG, 0 means the child still runs. It has ten seconds to follow SIGTERM; then
        // SIGKILL, which cannot be ignored, lets the blocking wait end.
        while (PUNIXRetry(::waitpid, mPid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                ::kill(mPid, SIGKILL);
                PUNIXRetry(::waitpid, mPid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mReaped = true;
    }
    if (mOutput >= 0)
        ::close(mOutput);
    mOutput = -1;
}

bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without limit, so a passed deadline has to end here.
    if (left.count() <= 0)
        return false;
    pollfd entry = {mOutput, POLLIN, 0};
    if (PUNIXRetry(::poll, &entry, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char buffer[4096];
    const ssize_t got = PUNIXRetry(::read, mOutput, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    mText.append(buffer, static_cast<size_t>(got));
    return true;
}

bool ChildProcess::WaitForLine(const std::string& line, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        // With line breaks on both sides only a whole line matches: waiting for "ready" finds it
        // as the very first line, but not inside "already", nor before its own line break has
        // come.
        if (("\n" + mText).find("\n" + line + "\n") != std::string::npos)
            return true;
        if (mOutput < 0 || !ReadSome(deadline))
            return false;
    }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        // Example: with "a", a line break and "b" in the text, the call returns "a" and moves
        // mLineStart from 0 to 2; "b" is returned only once its line break arrives.
        const size_t end = mText.find('\n', mLineStart);
        if (end != std::string::npos)
        {
            std::string line = mText.substr(mLineStart, end - mLineStart);
            mLineStart = end + 1;
            return line;
        }
        if (mOutput < 0 || !ReadSome(deadline))
            return std::nullopt;
    }
}

// Returns the text since Start, including lines ReadLine already gave out; if the bound passes
// first, what has come so far.
std::string ChildProcess::ReadAll(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (mOutput >= 0 && ReadSome(deadline))
    {
    }
    return mText;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds bound, int& status)
{
    if (mPid <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        const pid_t done = PUNIXRetry(::waitpid, mPid, &status, WNOHANG);
        if (done == mPid)
        {
            // Keeps Stop and the destructor from signalling a pid that the system may have given
            // to another process.
            mReaped = true;
            return true;
        }
        if (done < 0)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
