// Text from peers reaches the log as one line each: control characters
// cannot forge further lines, and no field fills the log.

#include "foundation/core/GBuffer.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/net/PeerLogText.h"
#include "server/app/GCVToolsLayer.h"
#include "server/handlers/GCVTSynchronizeHandlers.h"
#include "server/protocol/tests/support/ServeOnce.h"
#include "server/settings/GCVTPreferences.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/SyncMessages.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const char kSyncURI[] = "http://www.velmora.com/QCSynchronize";
// A field that tries to start log lines of its own, as XML character
// references so that the parser hands the bytes on unchanged.
const char kForging[] = "x&#13;&#10;forged line&#10;&#13;forged too&#133;forged NEL";

// Lines that a peer started.
std::vector<std::string> ForgedLines(const std::string& log)
{
    std::vector<std::string> forged;
    for (const std::string& line : LogLines(log))
        if (line.rfind("forged", 0) == 0)
            forged.push_back(line);
    return forged;
}

std::string ClientInfoWith(const std::string& element, const std::string& field)
{
    return "<" + element + "><mUserName>" + field +
           "</mUserName><mMajorVersion>1</mMajorVersion><mMinorVersion>1</mMinorVersion><mURL>http://a" +
           field + "</mURL><mPort>1</mPort><mAdditionalClientInfo>" + field +
           "</mAdditionalClientInfo><mLanguageCode>enUS</mLanguageCode></" + element + ">";
}

struct Case
{
    // Read as a null-terminated string, so a row cannot hold a zero byte.
    const char* mText;
    const char* mLogged;
};

TEST(PeerLogTextTest, ControlCharactersAndBrokenBytesBecomeQuestionMarks)
{
    // A control character becomes one question mark whatever its length: NEL takes two bytes and
    // U+2028 three, yet each gives a single mark. Broken UTF-8 gives one mark per byte, so the
    // eight bytes after "bad" give eight. The literals are split before "e" because a \x escape
    // would otherwise take that letter as another hex digit.
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"a\r\nb", "a??b"},
        {"tab\there\x7f\x1b[2J", "tab?here??[2J"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
        {"nel\xc2\x85ls\xe2\x80\xa8ps\xe2\x80\xa9", "nel?ls?ps?"},
        {"bad\xff\xc0\xaf\xed\xa0\x80\xe2\x82", "bad????????"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(row.mLogged, PeerLogText(std::string_view(row.mText))) << row.mText;
}

TEST(PeerLogTextTest, LongTextIsCutAtACharacterAndSaysItsLength)
{
    // The limit counts bytes of the text kept, not the suffix, and the suffix gives the full
    // length. Text of exactly the limit, as in the next check, stays whole and gets no suffix.
    EXPECT_EQ("abcd... (6 bytes)", PeerLogText(std::string_view("abcdef"), 4));
    EXPECT_EQ("abcdef", PeerLogText(std::string_view("abcdef"), 6));
    // The euro sign would end after byte 4: it is left out whole.
    EXPECT_EQ("ab... (7 bytes)", PeerLogText(std::string_view("ab\xe2\x82\xac"
                                                              "cd"),
                                             4));
    // 8 << 20 is 8388608 bytes, the number expected in the suffix. With no second argument the cut
    // falls at kPeerLogTextLimit.
    const std::string huge(8 << 20, 'u');
    EXPECT_EQ(std::string(kPeerLogTextLimit, 'u') + "... (8388608 bytes)", PeerLogText(huge));
    EXPECT_EQ("", PeerLogText(GBuffer()));
}

class LogHygieneTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        // The layer comes first, since the settings manager and the services are reached through
        // GCVToolsLayer. The dump gets its path before file output is switched on.
        mLayer = std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
        RegisterSyncMessages();
        GCVToolsLayer::CreateSettingsManager(GPathName(GString::FromUTF8((mScratch / "config").c_str())));
        GDump::gDump.SetFilePath(GPathName(GString::FromUTF8(mLog.c_str())));
        GDump::gDump.SetFileOutput(true);
    }

    void TearDown() override
    {
        // File output stops before the layer goes, so its destruction adds nothing to the file.
        GDump::gDump.SetFileOutput(false);
        mLayer.reset();
    }

    static void PostSync(const std::string& body)
    {
        // Each call gets new handlers, but the services come from the layer, so connections
        // registered by one call are still there for the next.
        GCVTSynchronizeHandlers handlers(GCVToolsLayer::GetSynchronizeServices());
        ServeRaw(handlers, soaptest::MakeSoapRequest(body, kSyncURI, "GCVC"));
    }

    std::string Log() { return dumptest::ReadFile(mLog); }

    // Must stay ahead of mLog, whose initializer uses it. Members are destroyed in reverse order,
    // so the folder also outlives the log path and the layer.
    ScratchFolder mScratch;
    std::string mLog = mScratch / "dump.log";
    dumptest::DumpScope mDumpScope;
    std::unique_ptr<GCVToolsLayer> mLayer;
};

TEST_F(LogHygieneTest, ClientFieldsForgeNoLinesInTheCallLinesOrTheCleanUp)
{
    const std::string info = ClientInfoWith("inInfo", kForging);
    PostSync("<GCVC:RegisterClient>" + info + "</GCVC:RegisterClient>");
    PostSync("<GCVC:CheckStatus>" + info + "</GCVC:CheckStatus>");
    PostSync("<GCVC:UnregisterClient>" + info + "</GCVC:UnregisterClient>");
    PostSync("<GCVC:SubscribeToFileType><inInfo>" + ClientInfoWith("mClientInfo", kForging) +
             "<mFileType>eFileType-VAL</mFileType></inInfo></GCVC:SubscribeToFileType>");
    PostSync(std::string("<GCVC:GetListOfFilesToSync><inUserName>") + kForging +
             "</inUserName></GCVC:GetListOfFilesToSync>");

    GTable<GCVTConnectionInfo> stored;
    GCVToolsLayer::GetConnectionTracker()->GetConnections(stored);
    // The clean-up needs stored connections to write about. With none, the later checks on its
    // lines would have nothing to find, so the test stops here.
    ASSERT_EQ(2, stored.GetCount()) << "the refused client and the activity record";
    GCVTPreferences preferences;
    GCVToolsLayer::GetConnectionTracker()->CleanConnections(preferences);

    // Read after CleanConnections so that the text covers both the calls and the clean-up.
    const std::string log = Log();
    EXPECT_EQ(std::vector<std::string>{}, ForgedLines(log)) << log;
    // kForging after the log's treatment: CR LF gives two marks, LF CR two more, and NEL one.
    const std::string shown = "x??forged line??forged too?forged NEL";
    // The trailing ":1\n" is the port and the end of the line, which proves that name and URL
    // stayed together on one line.
    EXPECT_NE(std::string::npos,
              log.find("QCSynchronizeService::RegisterClient " + shown + " http://a" + shown + ":1\n"))
        << log;
    // The leading "\n" ties the name to the start of a line. One form goes straight on to ":
    // connected ", the other opens a parenthesis after the name and closes it after the port and
    // one more field.
    EXPECT_NE(std::string::npos, log.find("\n" + shown + ": connected ")) << log;
    EXPECT_NE(std::string::npos, log.find("\n" + shown + "(")) << log;
    EXPECT_NE(std::string::npos, log.find(":1, " + shown + "): connected ")) << log;
}

TEST_F(LogHygieneTest, AnOverlongFieldLogsOnlyItsStart)
{
    // 4 << 20 is 4194304 bytes, and ClientInfoWith repeats the name in three fields of the
    // request.
    const std::string name(4 << 20, 'n');
    PostSync("<GCVC:CheckStatus>" + ClientInfoWith("inInfo", name) + "</GCVC:CheckStatus>");
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find(std::string(kPeerLogTextLimit, 'n') + "... (4194304 bytes)"));
    // Leaves room for a few cut fields and the fixed text around them.
    EXPECT_LT(log.size(), 4 * kPeerLogTextLimit) << "the name went to the log whole";
}

} // namespace
