#pragma once

// A helper program run by a test (a small peer, a directory server): started
// with its standard output on a pipe, ended by its own process id. Waits are
// bounded.

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <poll.h>

namespace network_test
{
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& arguments)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        mPid = fork();
        if (mPid == 0)
        {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        mOutput = fds[0];
        return mPid > 0;
    }

    // The first line the child writes, or empty when none comes in time.
    std::string ReadLine(std::chrono::seconds timeout)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd entry = {mOutput, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char c = 0;
            if (read(mOutput, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return std::string();
    }

    bool IsRunning()
    {
        if (mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == mPid)
            mPid = -1;
        return mPid > 0;
    }

    // SIGTERM, and SIGKILL when the child has not ended within 10 s.
    void Stop()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (waitpid(mPid, nullptr, WNOHANG) == 0)
            {
                if (std::chrono::steady_clock::now() >= deadline)
                {
                    kill(mPid, SIGKILL);
                    waitpid(mPid, nullptr, 0);
                    break;
                }
                poll(nullptr, 0, 10);
            }
            mPid = -1;
        }
        if (mOutput >= 0)
            close(mOutput);
        mOutput = -1;
    }

private:
    pid_t mPid = -1;
    int mOutput = -1;
};
} // namespace network_test
