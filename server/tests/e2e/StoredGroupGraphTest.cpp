// A configuration file from elsewhere may hold any graph of groups: a chain
// thousands of groups deep, a ladder whose paths number in the billions, a
// loop. The running program serves file lists from it, and again after a
// restart.

#include "e2e/support/RunningServer.h"
#include "e2e/support/StoredGroups.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
class StoredGroupGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(Data().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Presets().c_str(), 0700), 0);
        WriteFile(Presets() + "/a.val", "abc");
    }

    std::string Data() const { return mFolder / "Quarlex Corvane"; }
    std::string Presets() const { return mFolder / "presets"; }

    void Store(const std::vector<storedgroups::StoredGroup>& groups) const
    {
        WriteFile(Data() + "/QuarlexCorvane_1.config", storedgroups::ConfigText(groups));
    }

    // The client paths listed for the user.
    static std::vector<std::string> Listed(const e2e::RunningServer& server, const std::string& user)
    {
        const std::string answer = server.PostSync(e2e::ListFilesBody(user, {"val"}));
        EXPECT_NE(answer.find("FileInfoRV"), std::string::npos) << answer;
        EXPECT_EQ(e2e::ElementText(answer, "mException"), "") << answer;
        return e2e::ElementTexts(answer, "mClientFilePath");
    }

    static void Stop(e2e::RunningServer& server)
    {
        server.Signal(SIGTERM);
        int status = -1;
        ASSERT_TRUE(server.WaitForExit(status)) << server.GetOutput();
        EXPECT_EQ(status, 0) << server.GetOutput();
    }

    ScratchFolder mFolder;
};

TEST_F(StoredGroupGraphTest, ADeepChainIsServedAgainAfterARestart)
{
    Store(storedgroups::Chain(6000, "tail", Presets()));
    for (int run = 0; run < 2; ++run)
    {
        e2e::RunningServer server({mFolder.Path(), -1, {}});
        ASSERT_TRUE(server.Start()) << server.GetOutput();
        EXPECT_EQ(Listed(server, "tail"), std::vector<std::string>{"a.val"}) << "run " << run;
        EXPECT_TRUE(Listed(server, "someone else").empty()) << "run " << run;
        Stop(server);
    }
}

TEST_F(StoredGroupGraphTest, ALadderWithALoopIsServed)
{
    // 40 rungs: about 10^8 paths from the top, each walked before.
    std::vector<storedgroups::StoredGroup> groups = storedgroups::Ladder(40, true);
    groups.push_back({.mId = "all", .mFolders = {Presets()}, .mEverybody = true});
    Store(groups);
    e2e::RunningServer server({mFolder.Path(), -1, {}});
    ASSERT_TRUE(server.Start()) << server.GetOutput();
    EXPECT_EQ(Listed(server, "someone"), std::vector<std::string>{"a.val"});
    EXPECT_EQ(Listed(server, "someone"), std::vector<std::string>{"a.val"});
    Stop(server);
}
} // namespace
