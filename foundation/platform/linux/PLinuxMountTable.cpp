/*
 * Turns the kernel's mount list into records and answers questions about them. Read fetches the
 * text and Parse splits it; FindForPath then picks the record for a path, and the remaining
 * methods derive a type, an address or a name from a record. Nothing is cached, so each Read
 * reflects the mounts of that moment.
 */
#include "foundation/platform/linux/PLinuxMountTable.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

namespace
{

// mountinfo writes space, tab, newline and backslash as octal escapes.
std::string DecodeField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i)
    {
        // Three more characters must follow the backslash. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
        // space. The first digit stops at 3 so that the value fits a byte; anything else is copied
        // as it stands.
        if (field[i] == '\\' && i + 3 < field.size())
        {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7')
            {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool Contains(const std::string& mountPoint, const std::string& path)
{
    // The root needs its own case: the boundary test below would look for a second slash right
    // after the first.
    if (mountPoint == "/")
        return !path.empty() && path[0] == '/';
    // The prefix must end at a component boundary, so "/mnt/a" contains "/mnt/a" and "/mnt/a/x"
    // but not "/mnt/ab".
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// A "host:path" mount source as a URL of the scheme; "" without the colon.
std::string HostPathURL(const char* scheme, const std::string& source)
{
    const size_t colon = source.find(':');
    if (colon == std::string::npos)
        return std::string();
    std::string path = source.substr(colon + 1);
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    return scheme + source.substr(0, colon) + path;
}

} // namespace

std::vector<PLinuxMountTable::Mount> PLinuxMountTable::Parse(const std::string& text)
{
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        if (!(fields >> id >> parent >> device >> root >> mountPoint))
            continue;
        std::string field;
        bool separator = false;
        // A varying number of optional fields precedes the lone "-", so the file system and source
        // can only be located by searching for it.
        while (fields >> field)
        {
            if (field == "-")
            {
                separator = true;
                break;
            }
        }
        Mount mount;
        if (!separator || !(fields >> mount.mFileSystem >> mount.mSource))
            continue;
        // The device field reads "major:minor", as in "8:1". A line that does not fit is dropped
        // without affecting the others.
        if (std::sscanf(device.c_str(), "%u:%u", &mount.mMajor, &mount.mMinor) != 2)
            continue;
        // Decoding has to follow the split at white space, otherwise a decoded space would cut a
        // mount point in two.
        mount.mMountPoint = DecodeField(mountPoint);
        mount.mSource = DecodeField(mount.mSource);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::vector<PLinuxMountTable::Mount> PLinuxMountTable::Read()
{
    std::ifstream file("/proc/self/mountinfo");
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str());
}

// The result points into the caller's vector and is valid only as long as that vector is
// unchanged. The path is compared as plain bytes, so it should be absolute and free of links.
const PLinuxMountTable::Mount* PLinuxMountTable::FindForPath(const std::vector<Mount>& mounts,
                                                             const std::string& path, dev_t device)
{
    const Mount* bestOfDevice = nullptr;
    const Mount* best = nullptr;
    for (const Mount& mount : mounts)
    {
        if (!Contains(mount.mMountPoint, path))
            continue;
        // Later mounts over the same point hide earlier ones, so ties go to
        // the later entry.
        if (best == nullptr || mount.mMountPoint.size() >= best->mMountPoint.size())
            best = &mount;
        if (mount.mMajor == major(device) && mount.mMinor == minor(device) &&
            (bestOfDevice == nullptr || mount.mMountPoint.size() >= bestOfDevice->mMountPoint.size()))
            bestOfDevice = &mount;
    }
    // The device match takes precedence even over a longer mount point. The fallback covers file
    // systems whose stat device differs from the number in the table, as with btrfs subvolumes.
    return bestOfDevice != nullptr ? bestOfDevice : best;
}

bool PLinuxMountTable::IsNetworkFileSystem(const std::string& fileSystem)
{
    static const char* const kNetwork[] = {
        "nfs",        "nfs4",        "cifs",           "smb3",        "smbfs",     "ncpfs",       "afs",
        "ceph",       "9p",          "lustre",         "glusterfs",   "gpfs",      "beegfs",      "davfs",
        "fuse.sshfs", "fuse.davfs2", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs", "fuse.cephfs",
    };
    // Names match exactly, including case and the "fuse." prefix.
    for (const char* name : kNetwork)
        if (fileSystem == name)
            return true;
    return false;
}

std::string PLinuxMountTable::GetRemountURL(const Mount& mount)
{
    const std::string& type = mount.mFileSystem;
    const std::string& source = mount.mSource;
    if (!IsNetworkFileSystem(type))
        return std::string();
    if (type == "nfs" || type == "nfs4")
    {
        // server:/export
        return HostPathURL("nfs://", source);
    }
    if (type == "cifs" || type == "smb3" || type == "smbfs")
    {
        // //server/share
        if (source.compare(0, 2, "//") != 0)
            return std::string();
        return "smb:" + source;
    }
    if (type == "fuse.sshfs")
    {
        // [user@]host:path
        return HostPathURL("sftp://", source);
    }
    // Some sources, such as WebDAV ones, are complete addresses already and must not get a second
    // scheme.
    if (source.find("://") != std::string::npos)
        return source;
    return type + "://" + source;
}

std::string PLinuxMountTable::GetVolumeName(const Mount& mount)
{
    const std::string& point = mount.mMountPoint;
    const size_t slash = point.rfind('/');
    // "/media/usb" gives "usb". For "/" the substring starts at the very end, which is valid and
    // yields the empty name.
    return slash == std::string::npos ? point : point.substr(slash + 1);
}
