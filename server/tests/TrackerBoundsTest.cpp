// The connection tracker keeps bounded texts and a bounded number of
// entries: an over-long request field is refused and not stored, and full
// activity records drop their oldest, saying so in the log.

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GException.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/app/GCVToolsLayer.h"
#include "server/handlers/GCVTSynchronizeHandlers.h"
#include "server/protocol/tests/support/ServeOnce.h"
#include "server/sync/GCVCBoolResult.h"
#include "server/sync/GCVCClientInfo.h"
#include "server/sync/SyncMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Overlong texts reach the tracker by three routes, and each reports the refusal differently:
// RegisterClient returns a result with an error, the storing calls throw GException, and a posted
// SOAP message gets the error in its answer. After the refusals the stored connections are
// counted, as an error alone would not show that nothing was kept. A separate test fills the
// activity records past their bound and checks the entries left and the log. The SOAP tests reach
// the tracker through a GCVToolsLayer, which must exist before anything is posted.
constexpr int kLimit = GCVTConnectionTracker::kGreatestFieldBytes;
const char kSyncURI[] = "http://www.velmora.com/QCSynchronize";

GString U(const std::string& text)
{
    // The length is passed in bytes and the text is decoded as UTF-8, so a two-byte sequence
    // becomes one character.
    return GString::FromUTF8(text.data(), static_cast<int>(text.size()));
}

// A client of protocol 1.1: refused at once, without a ping, and recorded
// as disconnected.
GCVCClientInfo OldClient(const std::string& user, const std::string& url, const std::string& info)
{
    GCVCClientInfo client;
    client.mUserName = U(user);
    client.mMajorVersion = 1;
    client.mMinorVersion = 1;
    client.mURL = GBuffer(url.data(), static_cast<int>(url.size()));
    client.mPort = 4000;
    client.mAdditionalClientInfo = U(info);
    client.mLanguageCode = GString("enUS");
    return client;
}

std::string Repeat(const std::string& piece, int count)
{
    // The result is count times the bytes of the piece: 512 times a two-byte character gives 1024
    // bytes.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

using string_test::Utf8;

class TrackerBoundsTest : public FoundationTest
{
protected:
    // Counts registered clients and plain activity records alike, as GetConnections returns both.
    int Count()
    {
        GTable<GCVTConnectionInfo> all;
        mTracker.GetConnections(all);
        return all.GetCount();
    }

    GCVTConnectionTracker mTracker;
};

struct FieldCase
{
    const char* mName;
    std::string mUser;
    std::string mURL;
    std::string mInfo;
    // Rows that are kept are checked for the version error, so their mError is not looked at.
    bool mKept;
    const char* mError;
};

TEST_F(TrackerBoundsTest, TextsUpToTheBoundAreKeptLongerOnesRefusedUnstored)
{
    const std::string full(kLimit, 'a');
    const std::string over(kLimit + 1, 'a');
    // Two bytes a character in UTF-8: 512 of them fill the bound exactly.
    const std::string wide = Repeat("\xc3\xa9", kLimit / 2);
    // The bound counts bytes, not characters: 513 two-byte characters make 1026 bytes and are
    // refused, though 1024 single-byte ones pass. The messages contain 1024 as a literal and have
    // to follow kGreatestFieldBytes.
    const std::vector<FieldCase> cases = {
        {"user at the bound", full, "http://a", "desk", true, ""},
        {"wide user at the bound", wide, "http://a", "desk", true, ""},
        {"url at the bound", "u", full, "desk", true, ""},
        {"info at the bound", "u", "http://a", full, true, ""},
        {"user over", over, "http://a", "desk", false, "The user name is longer than 1024 bytes."},
        {"wide user over", wide + "\xc3\xa9", "http://a", "desk", false,
         "The user name is longer than 1024 bytes."},
        {"huge user", std::string(8 << 20, 'h'), "http://a", "desk", false,
         "The user name is longer than 1024 bytes."},
        {"url over", "u", over, "desk", false, "The callback URL is longer than 1024 bytes."},
        {"info over", "u", "http://a", over, false, "The client information is longer than 1024 bytes."},
    };
    for (const FieldCase& row : cases)
    {
        // A tracker of its own for each row, so the count of 0 or 1 below belongs to that row.
        GCVTConnectionTracker tracker;
        const GCVCBoolResult result =
            tracker.RegisterClient(OldClient(row.mUser, row.mURL, row.mInfo), GBuffer("127.0.0.1"));
        // False for the kept rows as well, because the old version is refused in any case. The
        // error and the stored count tell the two kinds of row apart.
        EXPECT_FALSE(result.mValue) << row.mName;
        GTable<GCVTConnectionInfo> stored;
        tracker.GetConnections(stored);
        EXPECT_EQ(row.mKept ? 1 : 0, stored.GetCount()) << row.mName;
        if (row.mKept)
        {
            // The version is the complaint here, which shows that a text of exactly the greatest
            // length passed the length check.
            EXPECT_EQ(kMsgVersionNotSupported, result.mError.GetStringID()) << row.mName;
            continue;
        }
        EXPECT_EQ(row.mError, Utf8(result.mError.GetText())) << row.mName;
        EXPECT_EQ(row.mError, Utf8(result.mTranslatedError)) << row.mName;
    }
}

TEST_F(TrackerBoundsTest, StoringCallsRefuseOverlongTextsAndKeepNothing)
{
    const GString over = U(std::string(kLimit + 1, 'a'));
    EXPECT_THROW(mTracker.RecordUserActivity(over, GBuffer("127.0.0.1")), GException);
    // Complete and of version 1.2, so the length of the URL is the one reason left for the throw.
    GCVTConnectionInfo record;
    record.mUserName = GString("u");
    record.mURL = GBuffer(std::string(kLimit + 1, 'a').c_str());
    record.mPort = 4000;
    record.mMajorVersion = 1;
    record.mMinorVersion = 2;
    record.mPeerAddress = GBuffer("127.0.0.1");
    EXPECT_THROW(mTracker.RecordRegistration(record), GException);
    EXPECT_EQ(0, Count());

    // The same tracker still accepts a name of exactly the greatest length after the two refusals.
    mTracker.RecordUserActivity(U(std::string(kLimit, 'a')), GBuffer("127.0.0.1"));
    EXPECT_EQ(1, Count());
}

TEST_F(TrackerBoundsTest, FullActivityRecordsDropTheirOldestAndLogIt)
{
    ScratchFolder folder;
    dumptest::DumpScope scope;
    const std::string log = folder / "dump.log";
    GDump::gDump.SetFilePath(GPathName(U(log)));
    GDump::gDump.SetFileOutput(true);

    // An active client first: subscribed, connected, of version 1.2.
    GCVTConnectionInfo active;
    // Registered before the users, this is the oldest entry; dropping purely by age would take it
    // first.
    active.mUserName = GString("pushed");
    active.mURL = GBuffer("http://desk");
    active.mPort = 4000;
    active.mMajorVersion = 1;
    active.mMinorVersion = 2;
    active.mPeerAddress = GBuffer("10.9.9.9");
    mTracker.RecordRegistration(active);
    // The key repeats the user, URL, port and peer address of the record, so the subscription
    // lands on that entry.
    mTracker.AddSubscription(GCVTClientKey{active.mUserName, active.mURL, active.mPort, active.mPeerAddress},
                             5);

    // Users from many addresses and from one: neither counts.
    auto peer = [](int i)
    { return GBuffer(i % 2 == 0 ? "10.9.9.9" : ("10.0." + std::to_string(i / 200) + ".1").c_str()); };
    // Even numbers share the address of the active client. Odd ones move to another address with
    // every 200 numbers, so 10000 users spread over 50 further addresses with 100 users each.
    const int fill = GCVTConnectionTracker::kGreatestActivityRecords;
    for (int i = 0; i < fill; ++i)
        mTracker.RecordUserActivity(U("user" + std::to_string(i)), peer(i));
    // The registered client comes on top of the full activity records, so it does not use up one
    // of their places.
    EXPECT_EQ(fill + 1, Count());
    EXPECT_EQ(std::string::npos, dumptest::ReadFile(log).find("entries held")) << "nothing dropped yet";

    // Each of these two finds the records full and pushes out one: first user0, then user1.
    mTracker.RecordUserActivity(GString("late"), peer(fill));
    mTracker.RecordUserActivity(GString("later"), peer(fill + 1));
    // Nothing more is logged from here on, so the file read below holds the finished log.
    GDump::gDump.SetFileOutput(false);

    GTable<GCVTConnectionInfo> all;
    mTracker.GetConnections(all);
    // Two came and two went, so the total stays at 10001.
    ASSERT_EQ(fill + 1, all.GetCount());
    EXPECT_TRUE(all[0].mUserName == GString("pushed")) << "the registered client stays";
    EXPECT_TRUE(all[1].mUserName == GString("user2")) << "user0 and user1 went first";
    EXPECT_TRUE(all[all.GetCount() - 1].mUserName == GString("later"));
    const std::string text = dumptest::ReadFile(log);
    // The 10000 is a literal and has to follow kGreatestActivityRecords. The times after
    // "connected " vary and are left out of the search.
    EXPECT_NE(std::string::npos,
              text.find(" GCVTConnectionTracker: 10000 activity records held, dropping user0: connected "))
        << text;
    EXPECT_NE(std::string::npos, text.find("dropping user1: connected ")) << text;
}

class TrackerRefusalAnswerTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        // The layer comes first, since the settings manager below and the services used by Post
        // are reached through its static functions.
        mLayer = std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
        RegisterSyncMessages();
        GCVToolsLayer::CreateSettingsManager(GPathName(U(mScratch / "config")));
    }
    void TearDown() override { mLayer.reset(); }

    static std::string Post(const std::string& body)
    {
        // The handlers are new for each request, but the services belong to the layer. What one
        // request stores would therefore be seen by the next and by GetConnectionTracker.
        GCVTSynchronizeHandlers handlers(GCVToolsLayer::GetSynchronizeServices());
        return soaptest::GetSoapBodyContent(
            ServeRaw(handlers, soaptest::MakeSoapRequest(body, kSyncURI, "GCVC")));
    }

    ScratchFolder mScratch;
    std::unique_ptr<GCVToolsLayer> mLayer;
};

TEST_F(TrackerRefusalAnswerTest, AnOverlongUserNameIsAnsweredWithTheOperationsErrorAndNotStored)
{
    // Two mebibytes, far above the field bound, so the test also shows that a request of this size
    // gets as far as the tracker's own check.
    const std::string name(2 << 20, 'n');
    // Version 1.2 this time, unlike OldClient, so the version is not what gets the client refused.
    const std::string registered = Post(
        "<GCVC:RegisterClient><inInfo><mUserName>" + name +
        "</mUserName><mMajorVersion>1</mMajorVersion><mMinorVersion>2</mMinorVersion>"
        "<mURL>http://127.0.0.1</mURL><mPort>1</mPort><mAdditionalClientInfo>desk</mAdditionalClientInfo>"
        "<mLanguageCode>enUS</mLanguageCode></inInfo></GCVC:RegisterClient>");
    EXPECT_NE(std::string::npos, registered.find("<mBool>false</mBool>")) << registered;
    EXPECT_NE(
        std::string::npos,
        registered.find("<mTranslatedError>The user name is longer than 1024 bytes.</mTranslatedError>"))
        << registered;
    // The self-closed form would mean an empty error, so it must not appear next to the translated
    // one.
    EXPECT_EQ(std::string::npos, registered.find("<mLngError/>")) << registered;

    // This operation and the next have no boolean result to set, so the refusal appears in their
    // mException element instead.
    const std::string listed =
        Post("<GCVC:GetListOfFilesToSync><inUserName>" + name + "</inUserName></GCVC:GetListOfFilesToSync>");
    EXPECT_NE(std::string::npos,
              listed.find("<mException>The user name is longer than 1024 bytes.</mException>"))
        << listed;
    const std::string restricted =
        Post("<GCVC:GetRestricted><inUserName>" + name +
             "</inUserName><inPresetType>ActionLists</inPresetType></GCVC:GetRestricted>");
    EXPECT_NE(std::string::npos,
              restricted.find("<mException>The user name is longer than 1024 bytes.</mException>"))
        << restricted;

    // Checked after all three requests, so one count covers the registration and both queries.
    GTable<GCVTConnectionInfo> stored;
    GCVToolsLayer::GetConnectionTracker()->GetConnections(stored);
    EXPECT_EQ(0, stored.GetCount());
}

} // namespace
