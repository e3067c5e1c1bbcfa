// The running program stops cleanly on each stop signal, also while a
// desktop client holds a push unanswered, and leaves its files behind as
// they should be: the configuration private with LF line ends, the digest
// cache written at the stop.

#include "e2e/support/RunningServer.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/management/proxy/QCManagerProxy.h"
#include "support/FakeDesktopClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace
{
using GCVAServiceSoap::GroupInfo;
using GCVAServiceSoap::QCManagerProxy;
using GCVAServiceSoap::StringRV;

const char kUser[] = "anna";

struct StopRow
{
    int mSignal;
    const char* mName;
    // A client holds a push unanswered when the signal comes.
    bool mPushHangs;
};

const StopRow kStopRows[] = {
    {SIGINT, "SIGINT", false}, {SIGTERM, "SIGTERM", false}, {SIGQUIT, "SIGQUIT", false},
    {SIGINT, "SIGINT", true},  {SIGTERM, "SIGTERM", true},  {SIGQUIT, "SIGQUIT", true},
};

void PrintTo(const StopRow& row, std::ostream* out)
{
    *out << row.mName << (row.mPushHangs ? " with a hung push" : "");
}

class StopTest : public ::testing::TestWithParam<StopRow>
{
protected:
    // A group for everybody distributing the folder, through the management
    // service.
    void AddEverybodyGroup(const std::string& folder)
    {
        GroupInfo group;
        group.mGroupName = "Everybody";
        group.mIncludeOption = 0;
        group.mDatabasePaths = {folder};
        StringRV added;
        QCManagerProxy proxy;
        const std::string endpoint = mServer.GetManagementEndpoint();
        proxy.soap_endpoint = endpoint.c_str();
        ASSERT_EQ(SOAP_OK, proxy.AddGroup(group, added));
        EXPECT_EQ(added.mError, "");
    }

    ScratchFolder mFolder;
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

TEST_P(StopTest, TheSignalEndsTheRunCleanly)
{
    const StopRow& row = GetParam();
    const std::string presets = mFolder / "D";
    ASSERT_EQ(::mkdir(presets.c_str(), 0700), 0);
    std::ofstream(presets + "/a.val") << "abc";
    ASSERT_TRUE(mServer.Start()) << mServer.GetOutput();

    FakeDesktopClient desk;
    if (row.mPushHangs)
    {
        AddEverybodyGroup(presets);
        desk.HangUpdates();
        const e2e::ClientIdentity client{kUser, desk.GetPort()};
        const std::string registered = mServer.PostSync(e2e::RegisterClientBody(client));
        ASSERT_EQ(e2e::ElementText(registered, "mBool"), "true") << registered;
        const std::string subscribed = mServer.PostSync(e2e::SubscribeBody(client, "eFileType-VAL", {}));
        ASSERT_EQ(e2e::ElementText(subscribed, "mBool"), "true") << subscribed;
        // The push has arrived and waits for an answer that never comes.
        ASSERT_EQ(desk.WaitForUpdates(1).size(), 1u) << mServer.GetOutput();
    }

    mServer.Signal(row.mSignal);
    int status = -1;
    ASSERT_TRUE(mServer.WaitForExit(status)) << row.mName << "\n" << mServer.GetOutput();
    EXPECT_EQ(status, 0) << row.mName << "\n" << mServer.GetOutput();
    EXPECT_NE(mServer.GetOutput().find(e2e::kStopSignal), std::string::npos) << mServer.GetOutput();

    const std::string config = mServer.GetDataFolder() + "/QuarlexCorvane_1.config";
    struct stat status_ = {};
    ASSERT_EQ(::stat(config.c_str(), &status_), 0);
    EXPECT_EQ(status_.st_mode & 07777, 0600u);
    const std::string text = dumptest::ReadFile(config);
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos) << "LF line ends only";
    if (row.mPushHangs)
    {
        EXPECT_NE(text.find(presets), std::string::npos) << text;
        // The subscription hashed the file; the cache is saved on the way out.
        const std::string cache = mServer.GetDataFolder() + "/QuarlexCorvane_1.md5cache";
        EXPECT_NE(dumptest::ReadFile(cache).find(presets + "/a.val"), std::string::npos)
            << dumptest::ReadFile(cache);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopTest, ::testing::ValuesIn(kStopRows),
                         [](const ::testing::TestParamInfo<StopRow>& info) {
                             return std::string(info.param.mName) +
                                    (info.param.mPushHangs ? "WithHungPush" : "");
                         });

} // namespace
