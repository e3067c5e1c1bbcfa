#pragma once

// Permission tests that must also hold when the tests run as root: the action
// runs in a child process that has dropped to the user "nobody", over a tree
// handed to that user first. As any other user the child keeps its user.

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/FilesTestSupport.h"

namespace nobody_child
{

// The child's exit code when it could not become "nobody".
constexpr int kCannotDrop = 252;

inline bool FindNobody(uid_t& uid, gid_t& gid)
{
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr)
        return false;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
}

inline int ChownEntry(const char* path, const struct stat*, int, struct FTW*)
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (FindNobody(uid, gid))
        ::lchown(path, uid, gid);
    return 0;
}

// Hands every item under path (and path itself) to "nobody"; only root can.
inline void GiveTreeToNobody(const std::string& path)
{
    if (::geteuid() == 0)
        ::nftw(path.c_str(), ChownEntry, 16, FTW_PHYS);
}

// The action's result from a child process that runs as "nobody" when the
// tests run as root; 255 when the child ended by a signal.
inline int RunAsNobody(const std::function<int()>& action)
{
    return files_test::RunInChild(
        [&]()
        {
            if (::geteuid() == 0)
            {
                uid_t uid = 0;
                gid_t gid = 0;
                if (!FindNobody(uid, gid) || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
                    ::setuid(uid) != 0 || ::geteuid() == 0)
                    return kCannotDrop;
            }
            return action();
        });
}

} // namespace nobody_child
