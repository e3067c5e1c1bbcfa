#pragma once

// A peer program for the tests (a Python stand-in on 127.0.0.1), run as a
// child process: its standard output is read line by line with a bound, and
// it is ended when the peer object goes.

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace network_test
{
// The system interpreter, which has the Debian modules the peers use.
constexpr const char* kPython = "/usr/bin/python3";

class ChildPeer
{
public:
    explicit ChildPeer(const std::vector<std::string>& arguments)
    {
        int pipeFDs[2];
        if (pipe2(pipeFDs, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&mPID, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        {
            ADD_FAILURE() << "cannot start " << arguments[0];
            mPID = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFDs[1]);
        mOutput = pipeFDs[0];
    }

    ~ChildPeer()
    {
        if (mPID > 0)
        {
            kill(mPID, SIGTERM);
            waitpid(mPID, nullptr, 0);
        }
        if (mOutput >= 0)
            close(mOutput);
    }
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    // The next output line, waiting at most the bound.
    std::optional<std::string> ReadLine(std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;)
        {
            const size_t end = mBuffered.find('\n');
            if (end != std::string::npos)
            {
                std::string line = mBuffered.substr(0, end);
                mBuffered.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd waitFor{mOutput, POLLIN, 0};
            if (left.count() <= 0 || poll(&waitFor, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = read(mOutput, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            mBuffered.append(chunk, static_cast<size_t>(got));
        }
    }

    // The first line as a port number; 0 when none came.
    int ReadPort()
    {
        const std::optional<std::string> line = ReadLine();
        return line ? std::atoi(line->c_str()) : 0;
    }

    // Waits at most the bound for the child to end by itself; its exit
    // status, or -1 (then it is ended).
    int Wait(std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (mPID > 0)
        {
            int status = 0;
            const pid_t done = waitpid(mPID, &status, WNOHANG);
            if (done == mPID)
            {
                mPID = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (done < 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t mPID = -1;
    int mOutput = -1;
    std::string mBuffered;
};

// The source folder of the peers' scripts.
inline std::string PeerScript(const char* name)
{
    return std::string(QC_TEST_PEERS_DIR) + "/" + name;
}
} // namespace network_test
