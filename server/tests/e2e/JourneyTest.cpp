// A desktop client's journey through the running program: it registers and
// is pinged back, subscribes and gets the difference pushed with the files
// attached, fetches a listed file, gets the push of a group change (as does
// a client of the same user subscribed to another kind), and, once gone, is
// told to reconnect.

#include "e2e/support/RunningServer.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/management/proxy/QCManagerProxy.h"
#include "support/FakeDesktopClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using GCVAServiceSoap::GroupInfo;
using GCVAServiceSoap::QCManagerProxy;
using GCVAServiceSoap::StringListRV;
using GCVAServiceSoap::StringRV;
using Strings = std::vector<std::string>;

const char kUser[] = "anna";
const char kBoundary[] = "Velmora_MIME_Boundary";
const char kMD5OfAbc[] = "900150983cd24fb0d6963f7d28e17f72";
const char kStaleDigest[] = "00000000000000000000000000000000";
const char kPushFailed[] = "Failed \" Sending files \":";

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

class JourneyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::mkdir(mPresets.c_str(), 0700);
        WriteFile(mPresets + "/a.val", "abc");
        WriteFile(mPresets + "/b.val", "second");
        WriteFile(mPresets + "/c.qpp", "profile");
        ::mkdir(mMorePresets.c_str(), 0700);
        WriteFile(mMorePresets + "/d.val", "fourth");
        ASSERT_TRUE(mServer.Start()) << mServer.GetOutput();
    }

    // One call through the management proxy; the runtime's result.
    template <class Call> int Manage(Call call)
    {
        QCManagerProxy proxy;
        const std::string endpoint = mServer.GetManagementEndpoint();
        proxy.soap_endpoint = endpoint.c_str();
        return call(proxy);
    }

    // A group for everybody with the one folder; its id.
    std::string AddEverybodyGroup(const std::string& name, const std::string& folder)
    {
        GroupInfo group;
        group.mGroupName = name;
        group.mIncludeOption = 0;
        group.mDatabasePaths = {folder};
        StringRV added;
        EXPECT_EQ(SOAP_OK, Manage([&](QCManagerProxy& proxy) { return proxy.AddGroup(group, added); }));
        EXPECT_EQ(added.mError, "") << name;
        return added.mString;
    }

    std::string Sync(const std::string& body) { return mServer.PostSync(body); }

    // Registers the client, which must answer the ping back.
    void Register(const e2e::ClientIdentity& client, FakeDesktopClient& desk)
    {
        const std::string answer = Sync(e2e::RegisterClientBody(client));
        EXPECT_EQ(e2e::ElementText(answer, "mBool"), "true") << answer << mServer.GetOutput();
        EXPECT_EQ(e2e::ElementText(answer, "mTranslatedError"), "") << answer;
        // The ping came before the answer.
        const std::vector<FakeDesktopClient::Request> requests = desk.GetRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().mOperation, "Ping");
    }

    std::string CheckStatus(const e2e::ClientIdentity& client)
    {
        return e2e::ElementText(Sync(e2e::CheckStatusBody(client)), "outResult");
    }

    ScratchFolder mFolder;
    std::string mPresets = mFolder / "D";
    std::string mMorePresets = mFolder / "D2";
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

TEST_F(JourneyTest, AClientIsPushedServedAndFinallyToldToReconnect)
{
    AddEverybodyGroup("Everybody", mPresets);

    // The same user's other client takes only preflight profiles; it is
    // registered first, so a push of action lists meant for it would come
    // before the one to the first client.
    FakeDesktopClient profiles;
    const e2e::ClientIdentity profileClient{kUser, profiles.GetPort()};
    Register(profileClient, profiles);
    const std::string profileAnswer = Sync(e2e::SubscribeBody(profileClient, "eFileType-QPP", {}));
    EXPECT_EQ(e2e::ElementText(profileAnswer, "mBool"), "true") << profileAnswer;
    ASSERT_EQ(profiles.WaitForUpdates(1).size(), 1u);

    FakeDesktopClient desk;
    const e2e::ClientIdentity client{kUser, desk.GetPort()};
    Register(client, desk);

    // The subscription: one stale file reported, one more on the server.
    const std::string subscribed =
        Sync(e2e::SubscribeBody(client, "eFileType-VAL", {{"a.val", kStaleDigest}}));
    EXPECT_EQ(e2e::ElementText(subscribed, "mBool"), "true") << subscribed;
    EXPECT_EQ(e2e::ElementText(subscribed, "mTranslatedError"), "") << subscribed;
    std::vector<FakeDesktopClient::Request> updates = desk.WaitForUpdates(1);
    ASSERT_EQ(updates.size(), 1u) << mServer.GetOutput();
    {
        const FakeDesktopClient::Request& push = updates[0];
        EXPECT_EQ(push.mBoundary, kBoundary) << push.mMessage;
        EXPECT_EQ(e2e::ElementText(push.mEnvelope, "mFileType"), "eFileType-VAL");
        EXPECT_EQ(e2e::ElementTexts(push.mEnvelope, "mFilePath"), (Strings{"a.val", "b.val"}))
            << push.mEnvelope;
        EXPECT_EQ(e2e::ElementTexts(push.mEnvelope, "mDelete"), (Strings{"false", "false"}));
        EXPECT_EQ(e2e::ElementTexts(push.mEnvelope, "mAttachmentIndex"), (Strings{"0", "1"}));
        EXPECT_EQ(e2e::ElementText(push.mEnvelope, "mRestricted"), "false");
        ASSERT_EQ(push.mAttachments.size(), 2u) << push.mMessage;
        const Strings contents = {"abc", "second"};
        for (size_t i = 0; i < contents.size(); ++i)
        {
            EXPECT_EQ(push.mAttachments[i].mContentType, "application/pdf");
            EXPECT_EQ(push.mAttachments[i].mTransferEncoding, "binary");
            EXPECT_EQ(push.mAttachments[i].mContent, contents[i]);
        }
    }
    EXPECT_TRUE(mServer.WaitForOutput(
        " Sending update\n\t Target: http://127.0.0.1:" + std::to_string(desk.GetPort()) +
        "\n\t Files affected: 2\n\t Attachments: 2\n\t Restricted: no\n"))
        << mServer.GetOutput();

    // A listed file is fetched by what the list says of it.
    const std::string list = Sync(e2e::ListFilesBody(kUser, {"val"}));
    const Strings paths = e2e::ElementTexts(list, "mClientFilePath");
    const Strings ids = e2e::ElementTexts(list, "mServerFileID");
    const Strings extensions = e2e::ElementTexts(list, "mExtension");
    const Strings digests = e2e::ElementTexts(list, "mHexMD5Hash");
    ASSERT_EQ(paths.size(), 2u) << list;
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(extensions, (Strings{"val", "val"}));
    ASSERT_EQ(digests.size(), 2u);
    // In the order the folder lists them.
    const size_t a = paths[0] == "a.val" ? 0 : 1;
    const size_t b = 1 - a;
    EXPECT_EQ(paths[a], "a.val");
    EXPECT_EQ(paths[b], "b.val");
    EXPECT_EQ(ids[a], mPresets + "/a.val");
    EXPECT_EQ(digests[a], kMD5OfAbc);
    const std::string fetched = Sync(e2e::SyncFileBody(paths[b], ids[b], "val", digests[b]));
    EXPECT_EQ(e2e::ElementText(fetched, "mString"), "7365636f6e64>") << fetched;
    EXPECT_EQ(e2e::ElementText(fetched, "mException"), "") << fetched;

    // A group that adds an action list: pushed to every connection of the
    // user.
    const std::string more = AddEverybodyGroup("More", mMorePresets);
    updates = desk.WaitForUpdates(2);
    ASSERT_EQ(updates.size(), 2u) << mServer.GetOutput();
    EXPECT_EQ(e2e::ElementTexts(updates[1].mEnvelope, "mFilePath"), Strings{"d.val"}) << updates[1].mEnvelope;
    EXPECT_EQ(e2e::ElementTexts(updates[1].mEnvelope, "mAttachmentIndex"), Strings{"0"});
    ASSERT_EQ(updates[1].mAttachments.size(), 1u);
    EXPECT_EQ(updates[1].mAttachments[0].mContent, "fourth");
    const std::vector<FakeDesktopClient::Request> profileUpdates = profiles.WaitForUpdates(2);
    ASSERT_EQ(profileUpdates.size(), 2u) << mServer.GetOutput();
    EXPECT_EQ(e2e::ElementTexts(profileUpdates[1].mEnvelope, "mFilePath"), Strings{"d.val"});

    // The client goes away: the next push fails and marks it.
    desk.GoAway();
    EXPECT_EQ(CheckStatus(client), "eCheckStatus-Ok");
    const size_t offset = mServer.GetOutputSize();
    StringListRV changed;
    ASSERT_EQ(SOAP_OK, Manage([&](QCManagerProxy& proxy) { return proxy.RemoveGroup(more, changed); }));
    EXPECT_EQ(changed.mError, "");
    ASSERT_TRUE(mServer.WaitForOutput(kPushFailed, e2e::kBound, offset)) << mServer.GetOutput();
    // The mark follows the logged failure at once.
    const auto deadline = std::chrono::steady_clock::now() + e2e::kBound;
    std::string status = CheckStatus(client);
    while (status != "eCheckStatus-DoReconnect" && std::chrono::steady_clock::now() < deadline)
        status = CheckStatus(client);
    EXPECT_EQ(status, "eCheckStatus-DoReconnect");
    EXPECT_EQ(profiles.WaitForUpdates(3).size(), 3u) << "it took the removal";
    EXPECT_EQ(CheckStatus(profileClient), "eCheckStatus-Ok");
}

} // namespace
