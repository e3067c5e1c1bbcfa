// The running program and its own files: a data folder that another user
// could change, a FIFO or a damaged file in place of the configuration. The
// start is refused at once with the path named, and nothing there is
// written.

#include "e2e/support/RunningServer.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kNobody = 65534;
const char kDataFolderName[] = "/Quarlex Corvane";
const char kConfigName[] = "/QuarlexCorvane_1.config";
const char kCacheName[] = "/QuarlexCorvane_1.md5cache";

// Starts the program and expects it to refuse: status 1, the text in its
// output, and no start.
void ExpectRefused(const std::string& preferences, const std::string& text)
{
    e2e::RunningServer server({preferences, -1, {}});
    EXPECT_FALSE(server.Start()) << server.GetOutput();
    int status = -1;
    ASSERT_TRUE(server.WaitForExit(status)) << server.GetOutput();
    EXPECT_EQ(status, 1) << server.GetOutput();
    EXPECT_NE(server.GetOutput().find(text), std::string::npos) << server.GetOutput();
}

// Starts the program, then stops it; its exit status.
int RunAndStop(const std::string& preferences, int user = -1)
{
    e2e::RunningServer server({preferences, user, {}});
    EXPECT_TRUE(server.Start()) << server.GetOutput();
    server.Signal(SIGTERM);
    int status = -1;
    EXPECT_TRUE(server.WaitForExit(status)) << server.GetOutput();
    return status;
}

TEST(DataFolderTest, AFolderOthersMayWriteIsRefused)
{
    for (mode_t mode : {0770, 0757})
    {
        ScratchFolder folder;
        const std::string data = folder.Path() + kDataFolderName;
        ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(data.c_str(), mode), 0);
        ExpectRefused(folder.Path(), "The data folder " + data + " is refused");
        EXPECT_FALSE(Exists(data + kConfigName)) << "nothing written";
    }
    // Readable by others is fine.
    ScratchFolder folder;
    const std::string data = folder.Path() + kDataFolderName;
    ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
    EXPECT_EQ(RunAndStop(folder.Path()), 0);
}

// A user who owns the data folder links the digest cache to a file of
// root's; a server run by root must not rewrite that file.
TEST(DataFolderTest, AnotherUsersFolderIsRefusedBeforeItsLinksAreWritten)
{
    ScratchFolder folder;
    const std::string preferences = folder / "shared";
    // The other user passes through the scratch folder and owns "shared".
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0711), 0);
    if (const std::string why = e2e::WhyNotAsUser(kNobody, folder.Path()); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::mkdir(preferences.c_str(), 0700) | ::chown(preferences.c_str(), kNobody, kNobody), 0);
    // The other user's own server makes the folder.
    EXPECT_EQ(RunAndStop(preferences, kNobody), 0);
    const std::string data = preferences + kDataFolderName;
    struct stat status = {};
    ASSERT_EQ(::stat(data.c_str(), &status), 0);
    ASSERT_EQ(status.st_uid, static_cast<uid_t>(kNobody));

    const std::string victim = folder / "root-only";
    WriteFile(victim, "root's own", 0600);
    ::unlink((data + kCacheName).c_str());
    ASSERT_EQ(::symlink(victim.c_str(), (data + kCacheName).c_str()), 0);
    ASSERT_EQ(::lchown((data + kCacheName).c_str(), kNobody, kNobody), 0);

    ExpectRefused(preferences, "The data folder " + data + " is refused: it belongs to user ID 65534");
    EXPECT_EQ(ReadFile(victim), "root's own");
}

TEST(DataFolderTest, AFifoInPlaceOfTheConfigurationEndsTheStart)
{
    ScratchFolder folder;
    const std::string data = folder.Path() + kDataFolderName;
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((data + kConfigName).c_str(), 0600), 0);
    ExpectRefused(folder.Path(), data + kConfigName);
    struct stat status = {};
    ASSERT_EQ(::lstat((data + kConfigName).c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(DataFolderTest, AConfigurationWithANulByteIsRefusedAndKept)
{
    ScratchFolder folder;
    EXPECT_EQ(RunAndStop(folder.Path()), 0);
    const std::string config = folder.Path() + kDataFolderName + kConfigName;
    std::string text = ReadFile(config);
    const size_t second = text.find("\"Group:", text.find("\"Group:") + 1);
    ASSERT_NE(second, std::string::npos) << text;
    text.insert(second, 1, '\0');
    WriteFile(config, text);

    ExpectRefused(folder.Path(), "Corrupted server configuration file. #BEGINCONFIG tag is not found.");
    EXPECT_EQ(ReadFile(config), text);
}
} // namespace
