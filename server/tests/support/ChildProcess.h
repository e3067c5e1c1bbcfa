#pragma once

// Child processes for tests: start a program with its standard output in a
// pipe, read lines from it and wait for its end, each within a bound.

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess
{
public:
    // Starts the program with the arguments (program path first).
    explicit ChildProcess(const std::vector<std::string>& arguments);
    // Kills and reaps a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool IsStarted() const { return mPid > 0; }
    pid_t GetPid() const { return mPid; }

    // Reads output until it holds the line; false at the end of the output or
    // when the bound passes.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds bound);
    // Everything the child wrote, read to its end within the bound.
    std::string ReadAll(std::chrono::milliseconds bound);
    // Waits for the child's end; false when the bound passed first.
    bool WaitForExit(std::chrono::milliseconds bound, int& status);

private:
    // Reads what is there within the bound; false at the end of the output.
    bool ReadSome(std::chrono::steady_clock::time_point deadline);

    pid_t mPid = -1;
    int mOutput = -1;
    bool mReaped = false;
    std::string mText;
};
