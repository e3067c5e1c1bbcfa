/*
 * Exercises the path from a subscription, a group change or a changed preset file to the push that
 * reaches a desktop client. Fake clients listen on loopback ports, the fixture's layer supplies
 * settings, tracker and executor, and the tests compare the HTTP messages received and the dump
 * log with what should have been sent. A client has to be registered with the tracker before it
 * can subscribe. Pushes run asynchronously through the executor and then the shared push sender,
 * so a test waits for a request, or for both of those to go idle in that order, before it judges
 * the outcome.
 */
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTPushSender.h"
#include "server/clients/GCVTSubscriptions.h"
#include "server/clients/GCVTUpdateObject.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/ExceptionTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/app/GCVToolsLayer.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/presets/GCVCPresetFile.h"
#include "server/sync/GCVCBoolResult.h"
#include "support/ContentDigest.h"
#include "support/FakeDesktopClient.h"
#include "support/SyncResultText.h"
#include "server/sync/GCVCClientInfo.h"
#include "server/sync/GCVCFileTypeSubscription.h"
#include "server/sync/SyncFileTypes.h"
#include "server/watcher/GCVTDatabaseWatcher.h"
#include "server/watcher/GCVTFileChangedObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using string_test::FromUtf8;
using string_test::Utf8;

GPathName Path(const std::string& text)
{
    return GPathName(FromUtf8(text));
}

// The host name is made up and stays part of the client's identity in the tracker. Subscription
// pushes are expected to target the peer address instead, which is how they reach the fake client
// on its loopback port.
GCVCClientInfo ClientInfo(const char* user, int port)
{
    GCVCClientInfo client;
    client.mUserName = GString(user);
    client.mMajorVersion = 1;
    client.mMinorVersion = 2;
    client.mURL = GBuffer("http://desk");
    client.mPort = port;
    client.mAdditionalClientInfo = GString("Monitor");
    client.mLanguageCode = GString("enUS");
    return client;
}

GCVTConnectionInfo Record(const GCVCClientInfo& client)
{
    GCVTConnectionInfo info;
    info.mUserName = client.mUserName;
    info.mURL = client.mURL;
    info.mPort = client.mPort;
    info.mPeerAddress = GBuffer("127.0.0.1");
    info.mMajorVersion = 1;
    info.mMinorVersion = 2;
    return info;
}

// Gives each test its own server layer, settings file and preset folder inside a scratch folder.
// No group exists for the folder at first: a test calls AddGroup at the moment it wants the files
// distributed, which matters because adding a group can itself cause pushes to clients already
// subscribed.
class GCVTSubscriptionFlowTest : public FoundationTest
{
protected:
    // The layer is a member and so is already constructed when this runs, which is why the
    // settings manager can be created here. The two files are written before any group exports the
    // folder, so a first subscription to kind 5 finds exactly a.val and b.val.
    void SetUp() override
    {
        RegisterManagementMessages();
        GDump::gDump.SetFilePath(GPathName(GString((mScratch / "dump.log").c_str())));
        GDump::gDump.SetFileOutput(true);
        ::mkdir((mScratch / "data").c_str(), 0700);
        // The settings file lives in its own folder beside mFolder, so it cannot turn up among the
        // files a group exports.
        GCVToolsLayer::CreateSettingsManager(Path(mScratch / "data/QuarlexCorvane_1.config"));
        ::mkdir(mFolder.c_str(), 0700);
        WriteFile("a.val", "first");
        WriteFile("b.val", "second");
    }

    void WriteFile(const std::string& name, const std::string& contents)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file. The next line of a test can therefore scan or serve the new contents.
        // Truncation makes a second write replace the first: "changed" leaves nothing of "first"
        // behind.
        std::ofstream(mFolder + "/" + name, std::ios::binary | std::ios::trunc) << contents;
    }

    // A group for everybody that distributes the folder.
    GString AddGroup(const std::string& name, const std::string& folder)
    {
        GCVTGroupInfo group{GString()};
        group.SetGroupName(FromUtf8(name));
        group.SetIncludeOption(0);
        GTable<GString> paths;
        paths.Append(FromUtf8(folder));
        group.SetDatabasePaths(paths);
        // The settings manager fills this in. Tests that build a group including other groups need
        // it to refer to this one.
        GString id;
        GCVToolsLayer::GetSettingsManager()->AddGroup(group, id);
        return id;
    }

    GCVTConnectionTracker& Tracker() { return *GCVToolsLayer::GetConnectionTracker(); }
    GCVTSettingsManager& Settings() { return *GCVToolsLayer::GetSettingsManager(); }

    // Reads the file afresh on each call, so a test has to let the pushes finish before it
    // searches for their lines.
    std::string Log() { return dumptest::ReadFile(mScratch / "dump.log"); }

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    // Initialised from mScratch, so it has to stay declared after it: members are constructed in
    // declaration order.
    std::string mFolder = mScratch / "Presets";
    // Declared last and therefore destroyed first, while the scratch folder with its settings file
    // and the dump scope still exist.
    GCVToolsLayer mLayer{GPathName(), true, GPathName()};
};

// Walks through three refusals with one error ID: no registration at all, a registration under
// another port, and the right client calling from another address. A key that differs in a single
// part is treated like an unknown client.
TEST_F(GCVTSubscriptionFlowTest, OnlyARegisteredClientFromItsOwnAddressMaySubscribe)
{
    FakeDesktopClient client;
    const GCVCClientInfo info = ClientInfo("anna", client.GetPort());
    GCVCFileTypeSubscription subscription;
    subscription.mClient = info;
    subscription.mFileType = 5;
    GCVCBoolResult result;
    SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), subscription,
                              GBuffer("127.0.0.1"), result);
    EXPECT_FALSE(result.mValue);
    EXPECT_EQ(ErrorText(result), "s 15000004 0");
    EXPECT_FALSE(result.mTranslatedError.IsEmpty());

    // From here the client is known, so the two refusals that follow come from the mismatch alone:
    // first the port is one too high, then the port is put back and the peer address ends in 2
    // instead of 1.
    Tracker().RecordRegistration(Record(info));
    subscription.mClient.mPort = client.GetPort() + 1;
    SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), subscription,
                              GBuffer("127.0.0.1"), result);
    EXPECT_EQ(ErrorText(result), "s 15000004 0");
    subscription.mClient.mPort = client.GetPort();
    SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), subscription,
                              GBuffer("127.0.0.2"), result);
    EXPECT_EQ(ErrorText(result), "s 15000004 0");
    EXPECT_TRUE(client.GetRequests().empty());
}

TEST_F(GCVTSubscriptionFlowTest, KindsThatAreNotDistributedAreRefusedByName)
{
    FakeDesktopClient client;
    const GCVCClientInfo info = ClientInfo("anna", client.GetPort());
    Tracker().RecordRegistration(Record(info));
    struct Row
    {
        int32_t code;
        const char* error;
    };
    // The number before the quoted name is its length: "Velmora Shortcut" has 16 characters and
    // "Text Document" has 13. If a display name changes, its length in the expected text has to
    // change with it.
    for (const Row& row :
         {Row{45, "s 15000014 1 S 16 Velmora Shortcut"}, Row{14, "s 15000014 1 S 13 Text Document"}})
    {
        GCVCFileTypeSubscription subscription;
        subscription.mClient = info;
        subscription.mFileType = row.code;
        GCVCBoolResult result;
        SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), subscription,
                                  GBuffer("127.0.0.1"), result);
        EXPECT_FALSE(result.mValue);
        EXPECT_EQ(ErrorText(result), row.error);
    }
    // This code belongs to no known kind, so there is no display name to report. The test looks
    // for a phrase in the message text instead of comparing a whole error string.
    GCVCFileTypeSubscription unknown;
    unknown.mClient = info;
    unknown.mFileType = 9999;
    GCVCBoolResult result;
    SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), unknown,
                              GBuffer("127.0.0.1"), result);
    EXPECT_EQ(Utf8(result.mError.GetText()).find("Unknown Preset Type") != std::string::npos, true)
        << Utf8(result.mError.GetText());
    EXPECT_TRUE(client.GetRequests().empty());
}

// The subscription lists no files of its own, so the difference is the entire folder. The second
// call still reports nothing, and for that reason its push carries both files again rather than an
// empty update.
TEST_F(GCVTSubscriptionFlowTest, ASubscriptionPushesTheDifferenceEachTime)
{
    AddGroup("Everybody", mFolder);
    FakeDesktopClient client;
    const GCVCClientInfo info = ClientInfo("anna", client.GetPort());
    Tracker().RecordRegistration(Record(info));
    GCVCFileTypeSubscription subscription;
    subscription.mClient = info;
    subscription.mFileType = 5;
    GCVCBoolResult result;
    SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), subscription,
                              GBuffer("127.0.0.1"), result);
    EXPECT_TRUE(result.mValue);
    SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), subscription,
                              GBuffer("127.0.0.1"), result);
    EXPECT_TRUE(result.mValue);

    // The second push folds into the first when that one still waits.
    ASSERT_EQ(
        GCVToolsLayer::GetExecutor()->WaitForJobs(std::chrono::milliseconds(soaptest::kWaitMilliseconds)), 0);
    // The executor is waited for first because its jobs hand pushes to the sender. In the reverse
    // order the sender could look idle just before a job gives it more work.
    ASSERT_TRUE(GCVTPushSender::Shared().WaitForIdle(std::chrono::milliseconds(soaptest::kWaitMilliseconds)));
    const std::vector<FakeDesktopClient::Request> requests = client.GetRequests();
    ASSERT_GE(requests.size(), 1u);
    ASSERT_LE(requests.size(), 2u);
    for (const FakeDesktopClient::Request& request : requests)
    {
        const std::string body = soaptest::GetHttpBody(request.mMessage);
        // Matching from the part's headers through the closing line break pins the attachment to
        // exactly these bytes; a longer or shorter file would not match.
        EXPECT_NE(body.find("application/pdf\r\nContent-Transfer-Encoding: binary\r\n\r\nfirst\r\n"),
                  std::string::npos);
        EXPECT_NE(body.find("application/pdf\r\nContent-Transfer-Encoding: binary\r\n\r\nsecond\r\n"),
                  std::string::npos);
    }
    GTable<GCVTConnectionInfo> connections;
    Tracker().GetUserConnections(GString("anna"), connections);
    ASSERT_EQ(connections.GetCount(), 1);
    // Subscribing twice to the same kind leaves one connection with one subscription, not a
    // duplicate that would later receive pushes twice.
    EXPECT_EQ(connections[0].mSubscriptions.GetCount(), 1);
    const std::string log = Log();
    // The target shows the peer address and not the "desk" host from the client's URL. Two files
    // are affected and both are new to the client, hence two attachments.
    EXPECT_NE(log.find(" Sending update\n\t Target: http://127.0.0.1:" + std::to_string(client.GetPort()) +
                       "\n\t Files affected: 2\n\t Attachments: 2\n\t Restricted: no\n"),
              std::string::npos)
        << log;
}

// This test adds no group, so the server has nothing to offer the user. The file he reports is
// then surplus on his side, and the difference is a deletion.
TEST_F(GCVTSubscriptionFlowTest, AUserNoGroupIncludesIsToldToDeleteWhatHeReported)
{
    FakeDesktopClient client;
    const GCVCClientInfo info = ClientInfo("nobody", client.GetPort());
    Tracker().RecordRegistration(Record(info));
    GCVCFileTypeSubscription subscription;
    subscription.mClient = info;
    subscription.mFileType = 5;
    subscription.mFiles.Append(GCVCFileInformation{Path("old.val"), GBuffer("0123456789abcdef")});
    GCVCBoolResult result;
    SubscribeClientToFileType(&Settings(), &Tracker(), GCVToolsLayer::GetExecutor(), subscription,
                              GBuffer("127.0.0.1"), result);
    EXPECT_TRUE(result.mValue);
    const std::vector<FakeDesktopClient::Request> requests = client.WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = soaptest::GetHttpBody(requests[0].mMessage);
    // A deletion has no content to send, so its attachment index is -1 instead of a position in
    // the attachment list.
    EXPECT_NE(body.find("<mFilePath>old.val</mFilePath><mDelete>true</mDelete><mAttachmentIndex>-1"),
              std::string::npos)
        << body;
    // File parts carry this header as well, so the count would rise with each attached file. One
    // occurrence means no file content came along.
    EXPECT_EQ(soaptest::CountOccurrences(body, "Content-Transfer-Encoding"), 1);
}

TEST_F(GCVTSubscriptionFlowTest, DistributedFilesAreServedAndNothingElse)
{
    // A group that includes nobody still distributes its folder.
    GCVTGroupInfo group{GString()};
    group.SetGroupName(GString("Nobody"));
    group.SetIncludeOption(1);
    GTable<GString> others;
    // The included group serves to make the option valid and exports a different path. That path
    // is not created on disk, so it contributes no files to this test.
    others.Append(AddGroup("Other", mScratch / "Elsewhere"));
    group.SetIncludeGroups(others);
    GTable<GString> paths;
    paths.Append(FromUtf8(mFolder));
    group.SetDatabasePaths(paths);
    GString id;
    GCVToolsLayer::GetSettingsManager()->AddGroup(group, id);

    GBuffer served;
    GMemoryOutStream out(served);
    // The first path selects the file on the server and the second is the relative name the client
    // knows, which is the one quoted in error messages.
    ReadDistributedFile(Settings(),
                        GCVCPresetFile{nullptr, Path(mFolder + "/a.val"), Path("a.val"), GBuffer()}, out);
    EXPECT_EQ(std::string(served.GetData(), served.GetLength()), "first");

    // Sets up files that sit close to the exported folder without being part of it: x.val is
    // reachable through "..", "presets" differs from "Presets" in case alone, and "Presets2"
    // begins with the exported name. A plain comparison of path prefixes would let the last one
    // through.
    std::ofstream(mScratch / "x.val") << "outside";
    ::mkdir((mScratch / "presets").c_str(), 0700);
    std::ofstream(mScratch / "presets/a.val") << "sibling";
    ::mkdir((mScratch / "Presets2").c_str(), 0700);
    std::ofstream(mScratch / "Presets2/a.val") << "sibling";
    // The link's own path lies inside the exported folder while its target lies outside, so the
    // decision has to rest on the resolved path.
    ASSERT_EQ(::symlink("/etc/passwd", (mFolder + "/link.val").c_str()), 0);
    for (const std::string& path : {std::string("/etc/passwd"), mFolder + "/../x.val", mFolder + "/link.val",
                                    mScratch / "presets/a.val", mScratch / "Presets2/a.val"})
    {
        SCOPED_TRACE(path);
        try
        {
            ReadDistributedFile(Settings(), GCVCPresetFile{nullptr, Path(path), Path("rel.val"), GBuffer()},
                                out);
            ADD_FAILURE() << "served";
        }
        catch (const GException& error)
        {
            // The message names rel.val, the relative name, and does not reveal the server path
            // that was asked for.
            EXPECT_EQ(Utf8(error.GetMessage().GetText()),
                      "Could not sync rel.val.\nNo group exports this file.");
        }
    }
    // Still the five bytes of "first": the refused requests wrote nothing to the shared stream
    // before they threw.
    EXPECT_EQ(served.GetLength(), 5);

    // This path does lie in the exported folder, so the group check lets it pass and the failure
    // comes from the file itself, with a different error from the refusals above.
    EXPECT_EQ(ThrownMessageID(
                  [&]
                  {
                      ReadDistributedFile(
                          Settings(),
                          GCVCPresetFile{nullptr, Path(mFolder + "/missing.val"), Path("m"), GBuffer()}, out);
                  }),
              GMessageID::kNotFound);
    // Opening a FIFO for reading normally blocks until a writer appears. Serving has to reject it
    // as not a regular file, or this call would hang.
    ASSERT_EQ(::mkfifo((mFolder + "/pipe.val").c_str(), 0600), 0);
    EXPECT_EQ(ThrownMessageID(
                  [&]
                  {
                      ReadDistributedFile(
                          Settings(),
                          GCVCPresetFile{nullptr, Path(mFolder + "/pipe.val"), Path("p"), GBuffer()}, out);
                  }),
              GMessageID::kNotFound);
}

// Adds helpers that put connections into the tracker directly, without a subscription request.
// This keeps the subscription's own initial push out of the way, so that the requests a fake
// client receives come from the update object, group change or watcher under test.
class GCVTUpdateObjectTest : public GCVTSubscriptionFlowTest
{
protected:
    // A connection of the user subscribed to the code.
    void Subscribe(const char* user, const FakeDesktopClient& client, int32_t code)
    {
        const GCVCClientInfo info = ClientInfo(user, client.GetPort());
        const GCVTClientKey key{info.mUserName, info.mURL, info.mPort, GBuffer("127.0.0.1")};
        // A second call for the same client with another code adds to its existing connection
        // instead of registering it anew. The group change test relies on this to give one
        // connection two kinds.
        if (!Tracker().IsRegistered(key))
            Tracker().RecordRegistration(Record(info));
        Tracker().AddSubscription(GCVTClientKey{info.mUserName, info.mURL, info.mPort, GBuffer("127.0.0.1")},
                                  code);
    }

    // Repeats the four parts that Record stores, so the two must change together; otherwise a
    // lookup by this key finds no connection.
    static GCVTClientKey Key(const char* user, const FakeDesktopClient& client)
    {
        const GCVCClientInfo info = ClientInfo(user, client.GetPort());
        return GCVTClientKey{info.mUserName, info.mURL, info.mPort, GBuffer("127.0.0.1")};
    }
};

TEST_F(GCVTUpdateObjectTest, ThePushGoesToEveryConnectionOfTheUser)
{
    AddGroup("Everybody", mFolder);
    GCVTUpdateObject update(Settings(), GString("anna"), 5, Tracker());
    // The update works from two snapshots, and the change has to fall between them. Here a.val
    // reads "first" in the earlier one and "changed" in the later one, which makes it the
    // difference to push.
    update.CollectBefore();
    WriteFile("a.val", "changed");
    update.CollectAfter();

    FakeDesktopClient first;
    FakeDesktopClient second;
    FakeDesktopClient other;
    // The clients subscribe after both snapshots are taken and still get the push, so the
    // connections are looked up in Run and not when the update is built.
    Subscribe("anna", first, 5);
    Subscribe("anna", second, 5);
    Subscribe("anna", other, 29);
    update.Run();
    // Whichever kinds a connection asked for.
    for (FakeDesktopClient* client : {&first, &second, &other})
    {
        const std::vector<FakeDesktopClient::Request> requests = client->WaitForRequests(1);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(soaptest::GetHttpBody(requests[0].mMessage).find("\r\n\r\nchanged\r\n"), std::string::npos);
    }
}

// Both snapshots see the same folder, so the difference is empty and Run sends no message and logs
// none, even though a subscribed client is waiting.
TEST_F(GCVTUpdateObjectTest, AChangeThatAltersNothingSendsNothing)
{
    AddGroup("Everybody", mFolder);
    FakeDesktopClient client;
    GCVTUpdateObject update(Settings(), GString("anna"), 5, Tracker());
    update.CollectBefore();
    update.CollectAfter();
    Subscribe("anna", client, 5);
    update.Run();
    EXPECT_TRUE(client.GetRequests().empty());
    EXPECT_EQ(Log().find("Sending update"), std::string::npos);
}

TEST_F(GCVTUpdateObjectTest, ARestrictionAloneIsPushedAsAnEmptyUpdate)
{
    AddGroup("Everybody", mFolder);
    GCVTUpdateObject update(Settings(), GString("anna"), 5, Tracker());
    update.CollectBefore();
    // Restricted only when every group that includes the user says so.
    GCVTSettingsManager* settings = GCVToolsLayer::GetSettingsManager();
    GTable<GString> ids;
    settings->GetGroupIds(ids);
    for (const GString& id : ids)
    {
        // Each group is read in full, altered in one setting and written back, so its folder and
        // include option survive. The loop covers whatever groups the settings hold, since a
        // single unrestricted one that includes the user would lift the restriction.
        GCVTGroupInfo group{GString()};
        settings->GetGroupInfo(id, group);
        GTable<GBuffer> restricted;
        restricted.Append(GBuffer("ActionLists"));
        group.SetRestrictedPresetTypes(restricted);
        settings->UpdateGroupInfo(group);
    }
    update.CollectAfter();

    FakeDesktopClient client;
    Subscribe("anna", client, 5);
    update.Run();
    const std::vector<FakeDesktopClient::Request> requests = client.WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    // The files are equal in both snapshots, so the changed flag is the sole reason for this
    // message. It therefore carries no file entries.
    EXPECT_NE(soaptest::GetHttpBody(requests[0].mMessage).find("<mRestricted>true</mRestricted>"),
              std::string::npos);
    EXPECT_EQ(soaptest::GetHttpBody(requests[0].mMessage).find("<mFileInfo>"), std::string::npos);
}

// Snapshots record which files changed, while the content is read when the update runs. Removing
// new.val in between leaves an attachment that cannot be read, and the whole push is dropped
// rather than sent without it.
TEST_F(GCVTUpdateObjectTest, AnAttachmentGoneBeforeTheRunSendsNothing)
{
    AddGroup("Everybody", mFolder);
    GCVTUpdateObject update(Settings(), GString("anna"), 5, Tracker());
    update.CollectBefore();
    WriteFile("new.val", "new");
    update.CollectAfter();
    ::unlink((mFolder + "/new.val").c_str());
    FakeDesktopClient client;
    FakeDesktopClient other;
    Subscribe("anna", client, 5);
    Subscribe("anna", other, 29);
    // The failure must not leave Run as an exception; it is turned into a reconnect mark on the
    // connections the push was meant for.
    EXPECT_NO_THROW(update.Run());
    ASSERT_TRUE(GCVTPushSender::Shared().WaitForIdle(std::chrono::milliseconds(soaptest::kWaitMilliseconds)));
    EXPECT_TRUE(client.GetRequests().empty());
    // Both missed it; their next status check makes them sync afresh.
    for (FakeDesktopClient* desk : {&client, &other})
        EXPECT_TRUE(Tracker().NeedsReconnect(Key("anna", *desk)));
    EXPECT_NE(Log().find("http://127.0.0.1:" + std::to_string(client.GetPort()) +
                         " missed an update, marked for reconnection"),
              std::string::npos)
        << Log();
}

// The counterpart to the previous test for pushes planned by the watcher. These go by subscription
// instead of to all of the user's connections, so a failed push marks fewer of them.
TEST_F(GCVTUpdateObjectTest, AWatcherPushWithAnAttachmentGoneMarksItsClients)
{
    AddGroup("Everybody", mFolder);
    FakeDesktopClient subscribed;
    FakeDesktopClient other;
    Subscribe("anna", subscribed, 5);
    Subscribe("anna", other, 29);
    GCVTFileChangedObject object(GString("anna"), GCVTFileChangedObject::SendToSubscribedClients(Tracker()),
                                 &Tracker());
    GCVCFileTypeUpdate& update = object.GetFileTypeUpdate(5);
    // Nothing creates gone.val on disk. The returned index links the file entry below to this
    // attachment, and the false beside it means the entry is not a deletion.
    const int32_t index = update.AddAttachment(Path(mFolder + "/gone.val"), Path("gone.val"));
    update.mFiles.push_back({Path("gone.val"), false, index});
    object.Run();
    ASSERT_TRUE(GCVTPushSender::Shared().WaitForIdle(std::chrono::milliseconds(soaptest::kWaitMilliseconds)));
    EXPECT_TRUE(subscribed.GetRequests().empty());
    EXPECT_TRUE(Tracker().NeedsReconnect(Key("anna", subscribed)));
    // It would not have got this kind anyway.
    EXPECT_FALSE(Tracker().NeedsReconnect(Key("anna", other)));
}
} // namespace

namespace
{
// Adding the group is the trigger here; no update object is run by hand. The folder holds files of
// kind 5 alone, so the second client's extra subscription to kind 29 has no difference to push and
// does not lead to a second message.
TEST_F(GCVTUpdateObjectTest, AGroupChangePushesEachSubscribedConnectionOnce)
{
    FakeDesktopClient first;
    FakeDesktopClient second;
    Subscribe("anna", first, 5);
    Subscribe("anna", second, 5);
    Subscribe("anna", second, 29);
    AddGroup("Everybody", mFolder);
    // Every posted push has run once the executor and the sender are idle.
    ASSERT_EQ(
        GCVToolsLayer::GetExecutor()->WaitForJobs(std::chrono::milliseconds(soaptest::kWaitMilliseconds)), 0);
    ASSERT_TRUE(GCVTPushSender::Shared().WaitForIdle(std::chrono::milliseconds(soaptest::kWaitMilliseconds)));
    for (FakeDesktopClient* client : {&first, &second})
    {
        const std::vector<FakeDesktopClient::Request> requests = client->GetRequests();
        ASSERT_EQ(requests.size(), 1u) << Log();
        EXPECT_NE(soaptest::GetHttpBody(requests[0].mMessage).find("\r\n\r\nfirst\r\n"), std::string::npos);
    }
}
} // namespace

// Copies by the buffer's length. The result is the name under which the watcher's log line reports
// the kind.
std::string FolderName(int code)
{
    const GBuffer& name = GetFileTypeFolderName(code);
    return std::string(name.GetData(), static_cast<size_t>(name.GetLength()));
}

// The watcher's planning over a real preset folder: the changed file goes,
// as one update with its content attached, to the user's connection that
// subscribed to its kind and to no other.
TEST_F(GCVTUpdateObjectTest, AWatcherPassPushesTheChangedFileToTheSubscribedClient)
{
    AddGroup("Everybody", mFolder);
    GCVTDatabaseWatcher::Sources sources;
    sources.mDigest = &ContentDigest;
    // Answers yes regardless of the tracker, so the watcher does not depend on the fake clients,
    // which are created later.
    sources.mHasConnectedClients = [] { return true; };
    GCVTDatabaseWatcher watcher(std::move(sources));
    GTable<GPathName> watched;
    watched.Append(Path(mFolder));
    // This takes the baseline while a.val still reads "first". Rewriting the file before this call
    // would make the new content the baseline, and the pass below would find no change.
    watcher.ApplyWatchedDatabases(watched);

    FakeDesktopClient subscribed;
    FakeDesktopClient other;
    Subscribe("anna", subscribed, 5);
    Subscribe("anna", other, 29);
    WriteFile("a.val", "changed");
    GCVTChangeTable changes;
    watcher.ComparePass(changes);
    ASSERT_EQ(changes.size(), 1u);
    GCVTDatabaseWatcher::ScanDatabases(watcher, changes, Settings(), Tracker(),
                                       *GCVToolsLayer::GetExecutor());

    const std::vector<FakeDesktopClient::Request> requests = subscribed.WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    // The request has already arrived, but the check that the other client got nothing means
    // something only after the remaining work has finished. The log is read after this point too.
    ASSERT_EQ(
        GCVToolsLayer::GetExecutor()->WaitForJobs(std::chrono::milliseconds(soaptest::kWaitMilliseconds)), 0);
    ASSERT_TRUE(GCVTPushSender::Shared().WaitForIdle(std::chrono::milliseconds(soaptest::kWaitMilliseconds)));
    const std::string body = soaptest::GetHttpBody(requests[0].mMessage);
    EXPECT_NE(body.find("a.val"), std::string::npos);
    EXPECT_EQ(body.find("b.val"), std::string::npos);
    EXPECT_NE(body.find("application/pdf\r\nContent-Transfer-Encoding: binary\r\n\r\nchanged\r\n"),
              std::string::npos);
    EXPECT_TRUE(other.GetRequests().empty());
    const std::string log = Log();
    EXPECT_NE(log.find(" Sending update for changed files\n\t Target: http://desk:" +
                       std::to_string(subscribed.GetPort()) + "\n\t File type: " + FolderName(5) +
                       "\n\t Files affected: 1\n\t Attachments: 1\n\t Restricted: no\n"),
              std::string::npos)
        << log;
}
