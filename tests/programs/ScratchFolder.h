#pragma once

// A private temporary folder for tests that work on real files; removed with
// everything in it when the object goes away.

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

class ScratchFolder
{
public:
    // In $TMPDIR (default /tmp), or in the given folder.
    explicit ScratchFolder(const char* folder = nullptr)
    {
        std::string pattern =
            (folder != nullptr && folder[0] == '/' ? std::string(folder) : Base()) + "/qc-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        mPath = pattern;
    }
    ~ScratchFolder()
    {
        // Make every folder searchable again first so that tests may leave
        // unreadable folders behind.
        ::nftw(mPath.c_str(), &Unlock, 16, FTW_PHYS);
        ::nftw(mPath.c_str(), &Remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Where scratch folders go by default: $TMPDIR when it is absolute, else
    // /tmp.
    static std::string Base()
    {
        const char* base = std::getenv("TMPDIR");
        return base != nullptr && base[0] == '/' ? base : "/tmp";
    }

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    static int Unlock(const char* path, const struct stat* status, int type, struct FTW*)
    {
        if (type == FTW_D || type == FTW_DNR)
            ::chmod(path, (status->st_mode & 07777) | 0700);
        return 0;
    }
    static int Remove(const char* path, const struct stat*, int, struct FTW*)
    {
        ::remove(path);
        return 0;
    }

    std::string mPath;
};
