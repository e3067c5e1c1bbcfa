/*
 * Spawns the Python mail server with pipes on its standard input and output and reads the port
 * from its first output line. After that the object learns of received mail only through the
 * shared folder, where message n is the pair n.env and n.eml. A failed start leaves the port 0.
 * The destructor closes the input pipe and waits for the child, killing it if it stays.
 */
#pragma once

// The SMTP peer of the e-mail tests: smtp_test_peer.py (aiosmtpd) started
// on 127.0.0.1 with a port the system picks. It stops when the test closes
// its standard input. Every wait is bounded.

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace network_test
{
// The envelope file's first line becomes mFrom and each further line one entry of mTo; mData is
// the .eml file unparsed.
struct StoredMessage
{
    std::string mFrom;
    std::vector<std::string> mTo;
    std::string mData;
};

class SmtpTestPeer
{
public:
    // mode: "plain", "starttls" or "implicit"; the certificate of the TLS
    // modes is made in the folder as cert.pem.
    SmtpTestPeer(const std::string& mode, const std::string& folder, const char* user = nullptr,
                 const char* password = nullptr)
        : mFolder(folder)
    {
        std::vector<std::string> args = {
            "/usr/bin/python3", QC_SMTP_PEER_SCRIPT, "--mode", mode, "--folder", folder};
        // A user needs a password too: both become std::string here, which a null pointer does not
        // allow.
        if (user != nullptr)
            args.insert(args.end(), {"--user", user, "--password", password});
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        int input[2];
        int output[2];
        // Close-on-exec is essential for the shutdown: a child holding the write end of its own
        // input pipe would never see end of file when the destructor closes mInput.
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        const int spawned = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        mInput = input[1];
        // A failed spawn leaves mPid unspecified, so it is reset to keep the destructor from
        // waiting on or killing a foreign process. mInput is already stored and gets closed there.
        if (spawned != 0)
        {
            mPid = -1;
            close(output[0]);
            return;
        }
        // The port line, with a bound that covers making the certificate.
        std::string line;
        pollfd waiting = {output[0], POLLIN, 0};
        // The bound applies to each poll, not to their sum. If the peer exits early, poll reports
        // the hang-up, read returns 0 and the loop ends.
        while (line.find('\n') == std::string::npos && poll(&waiting, 1, kStartMillis) == 1)
        {
            char buffer[64];
            const ssize_t got = read(output[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, static_cast<size_t>(got));
        }
        // Nobody reads the peer's output after this, so its script must not depend on printing
        // more than the port line.
        close(output[0]);
        // The line is the bare number: "2525\n" gives 2525, and no output gives 0.
        mPort = std::atoi(line.c_str());
    }

    ~SmtpTestPeer()
    {
        // Closing comes before the wait because it is what tells the peer to end.
        if (mInput >= 0)
            close(mInput);
        if (mPid <= 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // waitpid gives 0 only while the child runs; its process id or an error ends the loop.
        while (waitpid(mPid, nullptr, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(mPid, SIGKILL);
                waitpid(mPid, nullptr, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    SmtpTestPeer(const SmtpTestPeer&) = delete;
    SmtpTestPeer& operator=(const SmtpTestPeer&) = delete;

    int Port() const { return mPort; }
    std::string CertificateFile() const { return mFolder + "/cert.pem"; }

    // The n-th stored message (from 1), waiting up to 10 s for it.
    std::optional<StoredMessage> WaitForMessage(int n) const
    {
        const std::string base = mFolder + "/" + std::to_string(n);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Only the envelope is waited for, so the peer must have finished both files by the time
        // the .env name appears.
        while (access((base + ".env").c_str(), F_OK) != 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        StoredMessage message;
        std::ifstream envelope(base + ".env");
        std::getline(envelope, message.mFrom);
        for (std::string line; std::getline(envelope, line);)
            message.mTo.push_back(line);
        std::stringstream data;
        // The temporary stream lives until the end of this statement, long enough for its buffer
        // to be copied.
        data << std::ifstream(base + ".eml", std::ios::binary).rdbuf();
        message.mData = data.str();
        return message;
    }

    // Whether a message numbered n was stored (no wait: for refusals).
    bool HasMessage(int n) const
    {
        // False may also mean not stored yet, so ask only once the client's exchange is over.
        return access((mFolder + "/" + std::to_string(n) + ".env").c_str(), F_OK) == 0;
    }

private:
    static constexpr int kStartMillis = 30000;

    std::string mFolder;
    pid_t mPid = -1;
    int mInput = -1;
    int mPort = 0;
};
} // namespace network_test
