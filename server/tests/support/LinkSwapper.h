#pragma once

// Replaces a name, again and again until it goes, by a regular file and by
// a link to a file elsewhere, each put in place by one rename: the name is
// always there, and what it is changes all the time.

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

class LinkSwapper
{
public:
    LinkSwapper(const std::string& name, const std::string& contents, const std::string& linkTarget)
        : mName(name), mContents(contents), mLinkTarget(linkTarget)
    {
        WriteContents(mName);
        mThread = std::thread([this] { Run(); });
    }
    ~LinkSwapper()
    {
        mStop = true;
        mThread.join();
    }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

private:
    void WriteContents(const std::string& path) const
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << mContents;
    }

    void Run()
    {
        const std::string file = mName + ".file";
        const std::string link = mName + ".link";
        while (!mStop)
        {
            ::unlink(link.c_str());
            if (::symlink(mLinkTarget.c_str(), link.c_str()) == 0)
                std::rename(link.c_str(), mName.c_str());
            WriteContents(file);
            std::rename(file.c_str(), mName.c_str());
        }
    }

    std::string mName;
    std::string mContents;
    std::string mLinkTarget;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
