#pragma once

// Child processes for tests: start a program (found on PATH when the name has
// no slash) with its standard output in a pipe, read lines from it and wait
// for its end, each within a bound.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess
{
public:
    ChildProcess() = default;
    // Starts the program with the arguments (program first).
    explicit ChildProcess(const std::vector<std::string>& arguments);
    // Kills and reaps a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments (program first); false when it
    // could not be started. For an object made without arguments.
    bool Start(const std::vector<std::string>& arguments);

    bool IsStarted() const { return mPid > 0; }
    pid_t GetPid() const { return mPid; }
    // False once the child has ended (and is reaped).
    bool IsRunning();

    // Reads output until it holds the line; false at the end of the output or
    // when the bound passes.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds bound);
    // The next line the child writes; none when none comes in time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds bound);
    // Everything the child wrote, read to its end within the bound.
    std::string ReadAll(std::chrono::milliseconds bound);
    // Waits for the child's end; false when the bound passed first.
    bool WaitForExit(std::chrono::milliseconds bound, int& status);
    // SIGTERM, and SIGKILL when the child has not ended within 10 s; closes
    // the output.
    void Stop();

private:
    // Reads what is there within the bound; false at the end of the output.
    bool ReadSome(std::chrono::steady_clock::time_point deadline);

    pid_t mPid = -1;
    int mOutput = -1;
    bool mReaped = false;
    std::string mText;
    // Where ReadLine goes on in mText.
    size_t mLineStart = 0;
};
