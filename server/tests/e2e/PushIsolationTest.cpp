// Pushes of the running program: clients that take a push and never answer
// cost only themselves, and a group change reaches every connection of the
// user.

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "support/FakeDesktopClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// Within this a push to a client that answers arrives, however many others
// hang.
constexpr std::chrono::milliseconds kPushArrives{2000};

class PushIsolationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(mPresets.c_str(), 0700), 0);
        std::ofstream(mPresets + "/a.val") << "abc";
        ASSERT_TRUE(mServer.Start()) << mServer.GetOutput();
    }

    void AddEverybodyGroup(const std::string& name, const std::string& folder)
    {
        std::string error;
        e2e::AddGroup(mServer, {name, {folder}, {}, {}}, error);
        ASSERT_EQ(error, "");
    }

    void RegisterAndSubscribe(const e2e::ClientIdentity& client, const std::string& fileType)
    {
        const std::string registered = mServer.PostSync(e2e::RegisterClientBody(client));
        ASSERT_EQ(e2e::ElementText(registered, "mBool"), "true") << registered;
        const std::string subscribed = mServer.PostSync(e2e::SubscribeBody(client, fileType, {}));
        ASSERT_EQ(e2e::ElementText(subscribed, "mBool"), "true") << subscribed;
    }

    ScratchFolder mFolder;
    std::string mPresets = mFolder / "D";
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

class HungClientsTest : public PushIsolationTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(HungClientsTest, AnAnsweringClientGetsItsPushWhileOthersHang)
{
    AddEverybodyGroup("Everybody", mPresets);
    std::vector<std::unique_ptr<FakeDesktopClient>> hung;
    for (int i = 0; i < GetParam(); ++i)
    {
        hung.push_back(std::make_unique<FakeDesktopClient>());
        hung.back()->HangUpdates();
        RegisterAndSubscribe({"hung" + std::to_string(i), hung.back()->GetPort()}, "eFileType-VAL");
        // Its push has arrived and waits for an answer that never comes.
        ASSERT_EQ(hung.back()->WaitForUpdates(1).size(), 1u) << i << mServer.GetOutput();
    }

    FakeDesktopClient desk;
    RegisterAndSubscribe({"anna", desk.GetPort()}, "eFileType-VAL");
    const std::vector<FakeDesktopClient::Request> updates = desk.WaitForUpdates(1, kPushArrives);
    ASSERT_EQ(updates.size(), 1u) << mServer.GetOutput();
    EXPECT_EQ(e2e::ElementTexts(updates[0].mEnvelope, "mFilePath"), Strings{"a.val"});

    // The stop cuts the hung calls and ends within its bound.
    mServer.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(mServer.WaitForExit(status)) << mServer.GetOutput();
    EXPECT_EQ(status, 0) << mServer.GetOutput();
}

INSTANTIATE_TEST_SUITE_P(Counts, HungClientsTest, ::testing::Values(32, 100));

TEST_F(PushIsolationTest, AGroupChangeReachesEveryConnectionOfTheUser)
{
    FakeDesktopClient actionLists;
    FakeDesktopClient profiles;
    RegisterAndSubscribe({"anna", actionLists.GetPort()}, "eFileType-VAL");
    RegisterAndSubscribe({"anna", profiles.GetPort()}, "eFileType-QPP");
    // The subscriptions' pushes, empty: no group distributes anything yet.
    ASSERT_EQ(actionLists.WaitForUpdates(1).size(), 1u);
    ASSERT_EQ(profiles.WaitForUpdates(1).size(), 1u);

    AddEverybodyGroup("Everybody", mPresets);
    for (FakeDesktopClient* desk : {&actionLists, &profiles})
    {
        const std::vector<FakeDesktopClient::Request> updates = desk->WaitForUpdates(2);
        ASSERT_EQ(updates.size(), 2u) << mServer.GetOutput();
        EXPECT_EQ(e2e::ElementText(updates[1].mEnvelope, "mFileType"), "eFileType-VAL");
        EXPECT_EQ(e2e::ElementTexts(updates[1].mEnvelope, "mFilePath"), Strings{"a.val"});
        ASSERT_EQ(updates[1].mAttachments.size(), 1u);
        EXPECT_EQ(updates[1].mAttachments[0].mContent, "abc");
    }
    // The call line as for every SOAP call: the time stamp, then the
    // description.
    const std::regex callLine("GssSoapCalls - D:[0-9]{14}[^ \n]*Sending files\n");
    EXPECT_TRUE(std::regex_search(mServer.GetOutput(), callLine)) << mServer.GetOutput();
}

} // namespace
