// The digest cache is saved by replacing its file: a link planted in its
// place is replaced by a private file, never written through.

#include "server/digest/GCVCMD5HashTracker.h"

#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
using string_test::FromUtf8;

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DigestCacheLinkTest : public FoundationTest
{
};

TEST_F(DigestCacheLinkTest, ALinkAtTheCacheIsReplacedAndWhatItLeadsToStaysAsItWas)
{
    ScratchFolder scratch;
    const std::string cache = scratch / "QuarlexCorvane_1.md5cache";
    const std::string outside = scratch / "outside";
    const std::string preset = scratch / "a.val";
    WriteFile(outside, "outside content", 0644);
    WriteFile(preset, "preset");
    {
        // Loaded before the link is there, as a server that runs already.
        GCVCMD5HashTracker tracker(GPathName(FromUtf8(cache)), true);
        GBuffer digest;
        ASSERT_TRUE(tracker.GetHash(GPathName(FromUtf8(preset)), digest));
        ASSERT_EQ(0, ::symlink(outside.c_str(), cache.c_str()));
        // The stop saves at once.
    }
    EXPECT_EQ("outside content", Contents(outside));
    struct stat status;
    ASSERT_EQ(0, ::lstat(outside.c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);

    ASSERT_EQ(0, ::lstat(cache.c_str(), &status));
    ASSERT_TRUE(S_ISREG(status.st_mode)) << "the link was replaced";
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_NE(std::string::npos, Contents(cache).find(preset));
}
} // namespace
