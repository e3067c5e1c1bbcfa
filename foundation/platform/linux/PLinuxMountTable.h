#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The mounted volumes as /proc/self/mountinfo lists them.
class PLinuxMountTable
{
public:
    struct Mount
    {
        std::string mMountPoint; // decoded bytes
        std::string mFileSystem; // e.g. "ext4", "nfs4", "fuse.sshfs"
        std::string mSource;     // e.g. "/dev/sda1", "server:/export"
        unsigned mMajor = 0;
        unsigned mMinor = 0;
    };

    // Mounts in the kernel's order; empty when the table cannot be read.
    static std::vector<Mount> Read();
    static std::vector<Mount> Parse(const std::string& text);

    // The mount that holds the path: among the mounts of its device the one
    // with the longest mount point that contains the path, else the longest
    // containing mount point. Null when none does.
    static const Mount* FindForPath(const std::vector<Mount>& mounts, const std::string& path, dev_t device);

    static bool IsNetworkFileSystem(const std::string& fileSystem);
    // The address a network volume is mounted from ("nfs://server/export",
    // "smb://server/share", ...); empty for local volumes.
    static std::string GetRemountURL(const Mount& mount);
    // The last component of the mount point; empty for the root.
    static std::string GetVolumeName(const Mount& mount);
};
