// The stop of a tracker with a large digest cache: the pending save is made
// at once and in one pass, whole.

#include "server/digest/GCVCMD5HashTracker.h"

#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/text/GUTF8Encoding.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>

namespace
{
constexpr int kEntries = 100000;
constexpr int kVanished = 1000;
// Far beyond what the load and the stop need, even in a sanitizer build
// (about 30 s there, 2 s optimised); the stop used to check ten paths every
// 50 ms, which for this cache takes over eight minutes.
constexpr int kStopBoundMilliseconds = 200 * 1000;

using Table = std::unordered_map<std::string, std::shared_ptr<GCVCMD5HashTracker::CacheEntry>>;

std::string Name(const std::string& folder, int i)
{
    return folder + "/f" + std::to_string(i) + ".val";
}

Table ReadCache(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    GBuffer buffer(bytes.data(), static_cast<int>(bytes.size()));
    GMemoryInStream memory(buffer);
    GBin2TextStream reader(memory, GUTF8Encoding::GetInstance());
    Table table;
    GCVCMD5HashTracker::ReadCacheBlocks(reader, table);
    return table;
}

// Whether the child ended with status 0 within the bound; a child still
// running then is killed.
bool EndsCleanly(pid_t child)
{
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    bool ended = true;
    if (handle >= 0)
    {
        pollfd wait{handle, POLLIN, 0};
        ended = ::poll(&wait, 1, kStopBoundMilliseconds) == 1;
        ::close(handle);
    }
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class DigestCacheStopTest : public FoundationTest
{
protected:
    ScratchFolder mScratch;
};

TEST_F(DigestCacheStopTest, AStopWithAHundredThousandEntriesSavesThemAllAtOnce)
{
    const std::string files = mScratch / "files";
    const std::string cache = mScratch / "cache";
    ASSERT_EQ(0, ::mkdir(files.c_str(), 0700));
    {
        std::ofstream out(cache, std::ios::binary);
        for (int i = 0; i < kEntries; ++i)
        {
            const std::string name = Name(files, i);
            const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(file, 0) << name;
            ::close(file);
            out << "#BEGINDICT\n\"Path\" \"" << name
                << "\"\n\"ModificationDate\" \"D:20200102030405Z\"\n\"Valid\" \"true\"\n"
                   "\"Hash\" \"00112233445566778899aabbccddeeff\"\n#ENDDICT\n";
        }
    }
    // Entries of vanished files are pruned before the save.
    for (int i = 0; i < kVanished; ++i)
        ASSERT_EQ(0, ::unlink(Name(files, i * (kEntries / kVanished)).c_str()));
    const std::string added = mScratch / "added.val";
    std::ofstream(added) << "new";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        bool hashed = false;
        {
            GCVCMD5HashTracker tracker(GPathName(GString::FromUTF8(cache.c_str())), true);
            // The change schedules a save that the stop must not wait for.
            GBuffer digest;
            hashed = tracker.GetHash(GPathName(GString::FromUTF8(added.c_str())), digest);
        }
        ::_exit(hashed ? 0 : 1);
    }
    ASSERT_TRUE(EndsCleanly(child));

    const Table table = ReadCache(cache);
    EXPECT_EQ(static_cast<size_t>(kEntries - kVanished + 1), table.size());
    for (int i = 0; i < kEntries; ++i)
    {
        const bool vanished = i % (kEntries / kVanished) == 0;
        ASSERT_EQ(vanished ? 0u : 1u, table.count(Name(files, i))) << i;
    }
    ASSERT_EQ(1u, table.count(added));
    EXPECT_TRUE(table.at(added)->valid);
}
} // namespace
