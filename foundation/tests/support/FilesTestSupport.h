#pragma once

// Helpers for tests that work on real files: a fresh scratch folder per test,
// removed afterwards, and child processes that hold files open or locked.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "foundation/files/GPathName.h"
#include "foundation/startup/GBasicFramework.h"
#include "support/NativeFiles.h"
#include "support/ScratchFolder.h"

namespace files_test
{

// Creates the missing folders above path too.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    WriteFile(path, bytes);
    ASSERT_TRUE(Exists(path)) << path;
}

// Runs inChild in a forked process and returns its exit code (or 255 when it
// died of a signal). The child never returns into the test framework.
inline int RunInChild(const std::function<int()>& inChild)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        int code = 254;
        try
        {
            code = inChild();
        }
        catch (...)
        {
            code = 253;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Waits up to inMilliseconds for one byte on inDescriptor; -1 when none came.
inline int ReadByteWithin(int inDescriptor, int inMilliseconds)
{
    struct pollfd poller = {inDescriptor, POLLIN, 0};
    if (::poll(&poller, 1, inMilliseconds) <= 0)
        return -1;
    char byte = 0;
    return ::read(inDescriptor, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
}

// A child process that runs inHold, which opens or locks something and then
// calls its report function with a byte for the parent: the child keeps what
// it holds, inside that call, until Release or destruction.
class ChildHolder
{
public:
    using Report = std::function<void(char)>;

    explicit ChildHolder(const std::function<void(const Report&)>& inHold)
    {
        if (::pipe(mReady) != 0 || ::pipe(mRelease) != 0)
        {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        mPid = ::fork();
        if (mPid == 0)
        {
            bool reported = false;
            const Report report = [&](char inByte)
            {
                reported = true;
                (void)::write(mReady[1], &inByte, 1);
                ReadByteWithin(mRelease[0], 30000);
            };
            try
            {
                inHold(report);
            }
            catch (...)
            {
            }
            if (!reported)
                report('e');
            ::_exit(0);
        }
        mReported = ReadByteWithin(mReady[0], 30000);
    }
    ~ChildHolder() { Release(); }
    ChildHolder(const ChildHolder&) = delete;
    ChildHolder& operator=(const ChildHolder&) = delete;

    // The byte the child reported, or -1 when none came in time.
    int Reported() const { return mReported; }

    // Lets the child end and waits for it.
    void Release()
    {
        if (mPid > 0)
        {
            const char byte = 'x';
            (void)::write(mRelease[1], &byte, 1);
            int status = 0;
            ::waitpid(mPid, &status, 0);
            mPid = -1;
        }
        for (int* fd : {&mReady[0], &mReady[1], &mRelease[0], &mRelease[1]})
        {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

private:
    int mReady[2] = {-1, -1};
    int mRelease[2] = {-1, -1};
    pid_t mPid = -1;
    int mReported = -1;
};

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(mRoot.empty()); }

    std::string Native(const std::string& inRelative) const { return mRoot + "/" + inRelative; }
    GPathName Path(const std::string& inRelative) const
    {
        return GPathName::FromNativeBytes(Native(inRelative));
    }
    GPathName RootPath() const { return GPathName::FromNativeBytes(mRoot); }

    GBasicFramework mFoundation;
    ScratchFolder mScratch;
    const std::string& mRoot = mScratch.Path();
};

} // namespace files_test
