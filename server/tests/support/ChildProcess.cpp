/*
 * Starts a program with its output in a pipe and gathers that output in mText. WaitForLine and
 * ReadAll loop over ReadSome, which adds one chunk per call, against a deadline fixed at the
 * start, so many small chunks cannot stretch the bound. A failed pipe or spawn leaves mPid at -1.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& arguments)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end must become standard output before both originals are closed. The parent
    // closes its own write end after the spawn, as an open one would hide the end of the output.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        mPid = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    mOutput = ends[0];
}

ChildProcess::~ChildProcess()
{
    // Once WaitForExit has reaped the child, the system may give its number to another process,
    // which must not be killed.
    if (mPid > 0 && !mReaped)
    {
        ::kill(mPid, SIGKILL);
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }
    if (mOutput >= 0)
        ::close(mOutput);
}

bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd entry = {mOutput, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
        return true;
    if (ready <= 0)
        return false;
    char buffer[4096];
    const ssize_t got = ::read(mOutput, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
        return true;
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
        // The newline in front lets the first line match like a later one; the one behind demands
        // a finished line, so "ready" without its line end does not match yet.
        if (("\n" + mText).find("\n" + line + "\n") != std::string::npos)
            return true;
        if (mOutput < 0 || !ReadSome(deadline))
            return false;
    }
}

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
        // WNOHANG gives 0 while the child runs, hence the short sleeps until the deadline.
        const pid_t done = ::waitpid(mPid, &status, WNOHANG);
        if (done == mPid)
        {
            mReaped = true;
            return true;
        }
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
