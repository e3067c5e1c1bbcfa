// Requests that fail deep inside the running program come back as answers
// or faults, and the program goes on serving: a digest that is no
// hexadecimal, a preset folder stored as a relative path, a save that the
// file system refuses, and peers that connect and say nothing.

#include "e2e/support/RunningServer.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/management/proxy/QCManagerProxy.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "support/FakeDesktopClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using GCVAServiceSoap::GroupInfo;
using GCVAServiceSoap::Preferences;
using GCVAServiceSoap::QCManagerProxy;
using GCVAServiceSoap::StringRV;

// Each test starts its own server on a scratch folder, brings about one kind of trouble over real
// connections and checks what the caller gets back. Synchronisation requests are posted as SOAP
// bodies and read by element name, while management calls go through the generated proxy in
// Manage. Each test ends by asking for the version, which shows that the process outlived the
// trouble.
constexpr int kNobody = 65534;
constexpr int kIdlePeers = 10;
const char kUser[] = "anna";

// One call through the management proxy; the runtime's result, and the
// fault's text in fault.
template <class Call> int Manage(const e2e::RunningServer& server, Call call, std::string* fault = nullptr)
{
    QCManagerProxy proxy;
    // soap_endpoint is a bare pointer, so this string has to live until the call has returned.
    const std::string endpoint = server.GetManagementEndpoint();
    proxy.soap_endpoint = endpoint.c_str();
    const int result = call(proxy);
    // There is no fault text after a call that succeeds, hence the null check. The text is copied
    // because it belongs to the proxy, which ends with this function.
    if (fault != nullptr)
        *fault = proxy.soap_fault_string() != nullptr ? proxy.soap_fault_string() : "";
    return result;
}

// The synchronisation service still answers its version.
void ExpectVersionAnswered(const e2e::RunningServer& server)
{
    const std::string answer = server.PostSync("<GCVC:GetVersion/>");
    EXPECT_EQ(e2e::ElementText(answer, "mMajor"), "1") << answer << server.GetOutput();
    EXPECT_EQ(e2e::ElementText(answer, "mMinor"), "2") << answer;
}

// Comes before any subscription of the same client. A failed check is recorded but does not end
// the calling test.
void Register(const e2e::RunningServer& server, const e2e::ClientIdentity& client)
{
    const std::string answer = server.PostSync(e2e::RegisterClientBody(client));
    EXPECT_EQ(e2e::ElementText(answer, "mBool"), "true") << answer;
}

TEST(SurvivalTest, ADigestThatIsNoHexadecimalIsRefusedInTheAnswer)
{
    ScratchFolder folder;
    e2e::RunningServer server({folder.Path(), -1, {}});
    ASSERT_TRUE(server.Start()) << server.GetOutput();
    FakeDesktopClient desk;
    const e2e::ClientIdentity client{kUser, desk.GetPort()};
    Register(server, client);

    // "zz" stands where the digest of a file the client already holds belongs, and z is no
    // hexadecimal digit.
    const std::string answer =
        server.PostSync(e2e::SubscribeBody(client, "eFileType-VAL", {{"a.val", "zz"}}));
    // PostSync returns the status line too. A SOAP fault over HTTP would come with status 500, so
    // 200 shows that the refusal is an ordinary answer with its error fields filled.
    EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
    EXPECT_EQ(e2e::ElementText(answer, "mBool"), "false") << answer;
    EXPECT_EQ(e2e::ElementText(answer, "mLngError"), "s 2452 0") << answer;
    EXPECT_EQ(e2e::ElementText(answer, "mTranslatedError"), "Invalid data to decode") << answer;
    ExpectVersionAnswered(server);
}

TEST(SurvivalTest, ARelativePresetFolderInTheFileIsAnsweredAsAnInvalidPath)
{
    ScratchFolder folder;
    // The management service refuses a relative folder, so it goes into the
    // file: an absolute one is stored, then replaced while the server is down.
    const std::string marker = folder / "relative-folder-marker";
    {
        e2e::RunningServer server({folder.Path(), -1, {}});
        ASSERT_TRUE(server.Start()) << server.GetOutput();
        // "rel" goes first and must be refused, then the marker must be accepted, although no such
        // folder exists on disk.
        for (const std::string& path : {std::string("rel"), marker})
        {
            GroupInfo group;
            group.mGroupName = "Relative";
            group.mIncludeOption = 0;
            group.mDatabasePaths = {path};
            StringRV added;
            ASSERT_EQ(SOAP_OK,
                      Manage(server, [&](QCManagerProxy& proxy) { return proxy.AddGroup(group, added); }));
            // Both rows share this check: for "rel" an error is present and the path is not the
            // marker, so false equals false; for the marker both sides are true.
            EXPECT_EQ(added.mError.empty(), path == marker) << path << ": " << added.mError;
        }
        // The server has to be gone before the file is edited, or a later save of its own could
        // overwrite the edit.
        server.Signal(SIGTERM);
        int status = -1;
        ASSERT_TRUE(server.WaitForExit(status));
        ASSERT_EQ(status, 0) << server.GetOutput();
    }
    const std::string config = folder / "Quarlex Corvane/QuarlexCorvane_1.config";
    std::string text = dumptest::ReadFile(config);
    const size_t at = text.find(marker);
    // Without this stop, replace would throw for a position of npos.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, marker.size(), "rel");
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the next server starts.
    std::ofstream(config, std::ios::binary | std::ios::trunc) << text;

    e2e::RunningServer server({folder.Path(), -1, {}});
    ASSERT_TRUE(server.Start()) << server.GetOutput();
    FakeDesktopClient desk;
    const e2e::ClientIdentity client{kUser, desk.GetPort()};
    Register(server, client);
    const std::string subscribed = server.PostSync(e2e::SubscribeBody(client, "eFileType-VAL", {}));
    EXPECT_EQ(e2e::ElementText(subscribed, "mBool"), "false") << subscribed;
    EXPECT_EQ(e2e::ElementText(subscribed, "mLngError"), "s 40068 0") << subscribed;
    EXPECT_EQ(e2e::ElementText(subscribed, "mTranslatedError"), "Invalid path") << subscribed;
    ExpectVersionAnswered(server);

    // The same bad folder is met again through a file list, which reports it in mException and
    // mExceptionID instead of the fields of a subscription.
    const std::string list = server.PostSync(e2e::ListFilesBody(kUser, {"val"}));
    EXPECT_EQ(e2e::ElementText(list, "mException"), "Invalid path") << list;
    EXPECT_EQ(e2e::ElementText(list, "mExceptionID"), "s 40068 0") << list;
    EXPECT_TRUE(e2e::ElementTexts(list, "mClientFilePath").empty()) << list;
    ExpectVersionAnswered(server);
}

TEST(SurvivalTest, APreferencesSaveTheFileSystemRefusesIsAFault)
{
    ScratchFolder folder;
    // The server's user must reach its folder.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0711), 0);
    // An empty reason means that the server can be run as that user.
    if (const std::string why = e2e::WhyNotAsUser(kNobody, folder.Path()); !why.empty())
        GTEST_SKIP() << why;
    const std::string preferences = folder / "shared";
    ASSERT_EQ(::mkdir(preferences.c_str(), 0700), 0);
    // Mode 0700 admits only the owner, so the folder is handed to the server's user before the
    // start.
    ASSERT_EQ(::chown(preferences.c_str(), kNobody, kNobody), 0);
    e2e::RunningServer server({preferences, kNobody, {}});
    ASSERT_TRUE(server.Start()) << server.GetOutput();

    // The owner shows which user the server runs as. This matters for the next step, since root
    // would write in spite of the mode.
    struct stat data = {};
    ASSERT_EQ(::stat(server.GetDataFolder().c_str(), &data), 0);
    EXPECT_EQ(data.st_uid, static_cast<uid_t>(kNobody)) << "made by the server's user";
    // Saving writes a new file beside the old one and renames it.
    ASSERT_EQ(::chmod(server.GetDataFolder().c_str(), 0500), 0);
    Preferences wanted;
    // Differs from the 5 expected below, so the later read can tell a kept value from a refused
    // one.
    wanted.mWatchDatabasesInterval = 9;
    int unused = 0;
    std::string fault;
    EXPECT_EQ(
        SOAP_SVR_FAULT,
        Manage(
            server, [&](QCManagerProxy& proxy) { return proxy.SetPreferences(wanted, unused); }, &fault))
        << server.GetOutput();
    EXPECT_FALSE(fault.empty());
    // The log must carry the very text the caller received. The test waits for it, as output may
    // arrive later than the answer.
    EXPECT_TRUE(server.WaitForOutput("QCManagerService::SetPreferences failed: " + fault))
        << server.GetOutput();
    Preferences read;
    // Asks the same running server, so a refused 9 that lingered in memory would show up here.
    ASSERT_EQ(SOAP_OK, Manage(server, [&](QCManagerProxy& proxy) { return proxy.GetPreferences(read); }));
    EXPECT_EQ(read.mWatchDatabasesInterval, 5) << "what the file holds";
    ExpectVersionAnswered(server);
}

TEST(SurvivalTest, IdlePeersDoNotKeepOthersWaiting)
{
    ScratchFolder folder;
    e2e::RunningServer server({folder.Path(), -1, {}});
    ASSERT_TRUE(server.Start()) << server.GetOutput();
    std::vector<int> peers;
    for (int i = 0; i < kIdlePeers; ++i)
    {
        // The connections are held open and nothing is sent on them, so the server has ten peers
        // with no request to read.
        peers.push_back(soaptest::ConnectLoopback(server.GetSyncPort()));
        ASSERT_GE(peers.back(), 0);
    }
    // Asked once while all the peers are still connected, and again below after they have hung up
    // without a word.
    ExpectVersionAnswered(server);
    for (int peer : peers)
        soaptest::CloseSocket(peer);
    ExpectVersionAnswered(server);
}

} // namespace
