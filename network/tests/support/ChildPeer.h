#pragma once

// A peer program for the tests (a Python stand-in on 127.0.0.1), run as a
// child process: its standard output is read line by line with a bound, and
// it is ended when the peer object goes.

#include "tests/programs/ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace network_test
{
// The system interpreter, which has the Debian modules the peers use.
constexpr const char* kPython = "/usr/bin/python3";

class ChildPeer
{
public:
    explicit ChildPeer(const std::vector<std::string>& arguments)
    {
        if (!mChild.Start(arguments))
            ADD_FAILURE() << "cannot start " << (arguments.empty() ? std::string() : arguments[0]);
    }
    // SIGTERM, and SIGKILL when the peer does not end within a bound.
    ~ChildPeer() { mChild.Stop(); }
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    // The next output line, waiting at most the bound.
    std::optional<std::string> ReadLine(std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        return mChild.ReadLine(bound);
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
        int status = 0;
        if (!mChild.WaitForExit(bound, status))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    ChildProcess mChild;
};

// The source folder of the peers' scripts.
inline std::string PeerScript(const char* name)
{
    return std::string(QC_TEST_PEERS_DIR) + "/" + name;
}
} // namespace network_test
