// How much a link resolution examines: a path longer than the system takes
// is refused before any component is looked at, and nothing below a missing
// component is looked at. lstat is replaced in this program to count the
// calls on paths in the scratch folder.

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "support/FoundationTest.h"
#include "support/ScratchFolder.h"

namespace
{
std::string gCountedPrefix;
int gCounted = 0;
} // namespace

extern "C" int lstat(const char* path, struct stat* status) noexcept
{
    if (!gCountedPrefix.empty() && std::strncmp(path, gCountedPrefix.c_str(), gCountedPrefix.size()) == 0)
        ++gCounted;
    return ::fstatat(AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW);
}

namespace
{
using FS = PLinuxFileSystemImp;

class PLinuxResolveBounds : public FoundationTest
{
protected:
    void SetUp() override
    {
        gCountedPrefix = mScratch.Path();
        gCounted = 0;
    }
    void TearDown() override { gCountedPrefix.clear(); }

    // The scratch folder, then the components.
    std::string Below(const std::string& first, int repeats, const std::string& component) const
    {
        std::string path = mScratch / first;
        path.reserve(path.size() + static_cast<size_t>(repeats) * (component.size() + 1));
        for (int i = 0; i < repeats; ++i)
            path += "/" + component;
        return path;
    }

    ScratchFolder mScratch;
};

TEST_F(PLinuxResolveBounds, APathLongerThanTheSystemTakesIsRefusedAtOnce)
{
    ASSERT_EQ(::mkdir((mScratch / "d").c_str(), 0700), 0);
    for (int components : {2100, 160000})
    {
        gCounted = 0;
        const GPathName path = GPathName::FromNativeBytes(Below("d", components, "a"));
        EXPECT_FALSE(FS::FileExists(path)) << components;
        // "Name too long", as the system says.
        EXPECT_THROW(FS::FolderExists(path), GException) << components;
        EXPECT_LE(gCounted, 0) << components << " components";
    }
}

TEST_F(PLinuxResolveBounds, NothingBelowAMissingComponentIsExamined)
{
    ASSERT_EQ(::mkdir((mScratch / "d").c_str(), 0700), 0);
    // Within the system's bound: "missing" and 1,900 components below it.
    const std::string native = Below("d/missing", 1900, "a");
    ASSERT_LT(native.size(), 4096u);
    const GPathName path = GPathName::FromNativeBytes(native);
    EXPECT_FALSE(FS::FileExists(path));
    EXPECT_GE(gCounted, 3) << "the calls are counted";
    // The scratch folder, "d", "missing", and the whole path once or twice
    // to name the failure.
    EXPECT_LE(gCounted, 6);
}

TEST_F(PLinuxResolveBounds, LinksBeforeTheEndAreStillFollowed)
{
    ASSERT_EQ(::mkdir((mScratch / "d").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((mScratch / "d/e").c_str(), 0700), 0);
    ASSERT_EQ(::close(::open((mScratch / "d/e/f").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    ASSERT_EQ(::symlink("d/e", (mScratch / "link").c_str()), 0);

    GPathName resolved;
    EXPECT_TRUE(FS::ResolveAlias(GPathName::FromNativeBytes(mScratch / "link/f"), resolved));
    EXPECT_EQ(resolved.GetNativeBytes(), mScratch / "d/e/f");
    EXPECT_TRUE(FS::FileExists(GPathName::FromNativeBytes(mScratch / "link/f")));
    EXPECT_FALSE(FS::FileExists(GPathName::FromNativeBytes(mScratch / "link/g")));
    EXPECT_FALSE(FS::FolderExists(GPathName::FromNativeBytes(mScratch / "link/g/h")));
    EXPECT_TRUE(FS::FolderExists(GPathName::FromNativeBytes(mScratch / "link")));
}
} // namespace
