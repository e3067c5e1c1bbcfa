// Mount tables in the kernel's mountinfo form, as any text. Every mount parsed
// must write back (fields escaped as the kernel does) to a table that parses
// to the same mounts, and the look-ups on the table must cope with whatever
// it holds.
#include "foundation/platform/linux/PLinuxMountTable.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/sysmacros.h>
#include <vector>

using fuzz::Check;

namespace
{

// White space, backslashes and other control bytes as three octal digits.
std::string Escape(const std::string& field)
{
    std::string out;
    for (const char c : field)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == '\\' || byte == 0x7F)
        {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", byte);
            out += code;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

bool Same(const PLinuxMountTable::Mount& a, const PLinuxMountTable::Mount& b)
{
    return a.mMountPoint == b.mMountPoint && a.mFileSystem == b.mFileSystem && a.mSource == b.mSource &&
           a.mMajor == b.mMajor && a.mMinor == b.mMinor;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<PLinuxMountTable::Mount> mounts = PLinuxMountTable::Parse(text);

    std::string written;
    int id = 1;
    for (const PLinuxMountTable::Mount& mount : mounts)
    {
        written += std::to_string(id++) + " 1 " + std::to_string(mount.mMajor) + ":" +
                   std::to_string(mount.mMinor) + " / " + Escape(mount.mMountPoint) + " rw shared:1 - " +
                   mount.mFileSystem + " " + Escape(mount.mSource) + " rw\n";
    }
    const std::vector<PLinuxMountTable::Mount> again = PLinuxMountTable::Parse(written);
    Check(again.size() == mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i)
        Check(Same(again[i], mounts[i]));

    for (const PLinuxMountTable::Mount& mount : mounts)
    {
        (void)PLinuxMountTable::GetRemountURL(mount);
        (void)PLinuxMountTable::GetVolumeName(mount);
        const PLinuxMountTable::Mount* found =
            PLinuxMountTable::FindForPath(mounts, mount.mMountPoint, makedev(mount.mMajor, mount.mMinor));
        if (!mount.mMountPoint.empty() && mount.mMountPoint[0] == '/')
            Check(found != nullptr && found->mMountPoint.size() >= mount.mMountPoint.size());
    }
    return 0;
}
