/*
 * Forks a Python server with its standard output on a pipe, takes the port from the first line
 * printed there and builds URLs from it; the child lives as long as its HTTPPeer. A failed pipe,
 * start or port line raises nothing and only leaves the port 0. The free functions read, write and
 * generate file bytes. TestCertificates runs a chain of openssl commands in its own folder and
 * records in one flag whether all of them succeeded.
 */
#pragma once

// The HTTP peer of the tests: tests/peers/http_peer.py run by python3 on
// 127.0.0.1 with a port the system picks, and test certificates made with
// the openssl program. Every wait is bounded.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/programs/ScratchFolder.h"

namespace network_test
{
class HTTPPeer
{
public:
    // Extra arguments: "--save-dir", "--cert", "--key".
    explicit HTTPPeer(const std::vector<std::string>& arguments = {})
    {
        // With close-on-exec on both ends, the child keeps only the copy that dup2 puts on its
        // standard output.
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> argv = {"python3", QC_HTTP_PEER_SCRIPT};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        mPID = fork();
        // When fork fails, mPID is -1 and the parent path still runs: with no writer left the read
        // ends at once, and the port stays 0.
        if (mPID == 0)
        {
            dup2(output[1], STDOUT_FILENO);
            std::vector<char*> raw;
            for (std::string& argument : argv)
                raw.push_back(argument.data());
            raw.push_back(nullptr);
            execvp("python3", raw.data());
            // _exit skips the exit handlers and stream buffers copied from the test process, which
            // exit would run and flush a second time.
            _exit(127);
        }
        // The parent must drop its write end, or a child that dies early would give no end of file
        // and ReadPort would wait its full bound.
        close(output[1]);
        mOutput = output[0];
        mPort = ReadPort(std::chrono::seconds(20));
    }
    ~HTTPPeer()
    {
        // The check matters because kill with -1 signals every process the user may signal.
        // SIGKILL cannot be ignored, so the blocking waitpid returns and leaves no zombie.
        if (mPID > 0)
        {
            kill(mPID, SIGKILL);
            waitpid(mPID, nullptr, 0);
        }
        if (mOutput >= 0)
            close(mOutput);
    }
    HTTPPeer(const HTTPPeer&) = delete;
    HTTPPeer& operator=(const HTTPPeer&) = delete;

    int Port() const { return mPort; }
    std::string URL(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(mPort) + path;
    }

private:
    int ReadPort(std::chrono::seconds bound)
    {
        // One deadline covers all reads, so output that arrives in small pieces cannot stretch the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        std::string line;
        while (line.find('\n') == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A negative timeout would make poll wait without limit, so a passed deadline has to
            // return here.
            if (left.count() <= 0)
                return 0;
            pollfd waitFor{mOutput, POLLIN, 0};
            if (poll(&waitFor, 1, static_cast<int>(left.count())) <= 0)
                return 0;
            char buffer[64];
            const ssize_t got = read(mOutput, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            line.append(buffer, static_cast<size_t>(got));
        }
        // The text must begin with the prefix: "PORT 8080\n" skips five characters and gives 8080.
        // Bytes read past the line end do no harm, as atoi stops at the first non-digit.
        return line.rfind("PORT ", 0) == 0 ? std::atoi(line.c_str() + 5) : 0;
    }

    pid_t mPID = -1;
    int mOutput = -1;
    int mPort = 0;
};

inline std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just like an empty file; FileExists
    // tells the two apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The pattern bytes the peer's /bytes path sends.
inline std::string PatternBytes(size_t size, size_t start = 0)
{
    // start is an offset into the endless pattern, so the tail of a transfer can be compared
    // alone: size 3 from 250 gives 250, 0, 1. The period 251 divides no power of two, so data
    // shifted by a whole block does not match.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((start + i) % 251);
    return bytes;
}

// A test CA and server certificates made at test time; nothing is kept.
class TestCertificates
{
public:
    TestCertificates()
    {
        // The order counts, since Issue signs with ca.key. Nothing is signed by the other CA, and
        // "wrong" has a valid signature but a name that does not match 127.0.0.1.
        mValid = Run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=QC-Test-CA -keyout " +
                     File("ca.key") + " -out " + File("ca.pem")) &&
                 Run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=QC-Other-CA -keyout " +
                     File("other.key") + " -out " + File("other.pem")) &&
                 Issue("good", "IP:127.0.0.1") && Issue("wrong", "DNS:elsewhere.test");
    }

    bool IsValid() const { return mValid; }
    std::string File(const std::string& name) const { return mFolder / name; }

private:
    static bool Run(const std::string& command)
    {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    bool Issue(const std::string& name, const std::string& altName)
    {
        WriteWholeFile(File(name + ".ext"), "subjectAltName=" + altName + "\n");
        return Run("openssl req -newkey rsa:2048 -nodes -subj /CN=qc-test-server -keyout " +
                   File(name + ".key") + " -out " + File(name + ".csr")) &&
               Run("openssl x509 -req -days 1 -in " + File(name + ".csr") + " -CA " + File("ca.pem") +
                   " -CAkey " + File("ca.key") + " -CAcreateserial -extfile " + File(name + ".ext") +
                   " -out " + File(name + ".pem"));
    }

    ScratchFolder mFolder;
    bool mValid = false;
};
} // namespace network_test
