/*
 * Sends raw SOAP requests through the synchronize handlers and compares the answers, covering
 * version and status calls, file listing, file download, subscription and registration. The
 * handlers take their services from the layer created in SetUp, where one group exports a single
 * folder to everybody. Errors appear in the answer's own fields where the operation has them, and
 * as a SOAP fault where it does not.
 */
#include "server/handlers/GCVTSynchronizeHandlers.h"
#include "server/handlers/PresetFileConversions.h"

#include "foundation/files/GFileType.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/text/GUTF8Encoding.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/app/GCVToolsLayer.h"
#include "server/protocol/tests/support/ServeOnce.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/SyncMessages.h"
#include "support/SyncRequestPieces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

using soaptest::GetSoapBodyContent;
using soaptest::GetStatusLine;

namespace
{

const char kOK[] = "HTTP/1.1 200 OK";
const char kSyncURI[] = "http://www.velmora.com/QCSynchronize";

GString U(const std::string& text)
{
    return GString::FromUTF8(text.c_str());
}

class GCVTSynchronizeHandlersTest : public FoundationTest
{
protected:
    // The layer comes first because the settings manager is created within it. The settings then
    // start with exactly one group, so a listing shows the files of mFolder and nothing from
    // elsewhere.
    void SetUp() override
    {
        mLayer = std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
        RegisterSyncMessages();
        GCVToolsLayer::CreateSettingsManager(GPathName(U(mScratch / "QuarlexCorvane_1.config")));
        GCVTSettingsManager& settings = *GCVToolsLayer::GetSettingsManager();
        GTable<GString> ids;
        settings.GetGroupIds(ids);
        // Clears whatever groups new settings already contain. The IDs were copied into a table
        // beforehand, so removing groups does not disturb the loop.
        for (const GString& id : ids)
        {
            GTable<GString> changed;
            settings.RemoveGroup(id, changed);
        }
        mFolder = mScratch / "D";
        ASSERT_EQ(0, ::mkdir(mFolder.c_str(), 0700));
        GCVTGroupInfo group{U("Everybody")};
        group.SetIncludeOption(GCVTGroupInfo::kIncludeEverybody);
        GTable<GString> paths;
        paths.Append(U(mFolder));
        group.SetDatabasePaths(paths);
        GString id;
        settings.AddGroup(group, id);
    }

    // Ends the layer while the scratch folder still exists. One test has already reset it by this
    // point, and resetting an empty pointer does nothing.
    void TearDown() override { mLayer.reset(); }

    // One raw request through the real skeleton on 127.0.0.1; the body of
    // the answer, after checking that it went out as a success.
    static std::string Post(const std::string& bodyContent)
    {
        // The handlers are built anew for each request, so anything that lasts from one call to
        // the next, such as a recorded connection, lives in the layer.
        GCVTSynchronizeHandlers handlers(GCVToolsLayer::GetSynchronizeServices());
        // Starts at -1 so that a result which was not filled in cannot pass for the expected 0.
        int result = -1;
        const std::string answer =
            ServeRaw(handlers, soaptest::MakeSoapRequest(bodyContent, kSyncURI, "GCVC"), &result);
        EXPECT_EQ(kOK, GetStatusLine(answer)) << bodyContent;
        EXPECT_EQ(0, result) << bodyContent;
        return GetSoapBodyContent(answer);
    }

    ScratchFolder mScratch;
    std::string mFolder;
    std::unique_ptr<GCVToolsLayer> mLayer;
};

TEST_F(GCVTSynchronizeHandlersTest, ConstantAndStatusAnswers)
{
    for (const SyncExchange& row : StatelessSyncExchanges())
        EXPECT_EQ(row.mAnswer, Post(row.mRequest)) << row.mRequest;
}

TEST_F(GCVTSynchronizeHandlersTest, AnOldClientIsRefusedInItsLanguage)
{
    const std::string answer =
        Post("<GCVC:RegisterClient>" + ClientInfo("inInfo", 1) + "</GCVC:RegisterClient>");
    EXPECT_NE(std::string::npos, answer.find("<mLngError>s 15000012 1 S ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("<mBool>false</mBool>")) << answer;
    // An empty element would mean the error was not translated for the client's language.
    EXPECT_EQ(std::string::npos, answer.find("<mTranslatedError/>")) << "translated into enUS: " << answer;
}

TEST_F(GCVTSynchronizeHandlersTest, FilesAreListedWithTheirDigestsAndUnknownKindsStayUnknown)
{
    // The digest expected below is the well-known MD5 of "abc", so the comparison covers the
    // hashing as well as the listing.
    WriteFile(mFolder + "/a.val", "abc");
    const std::string answer = Post(
        "<GCVC:GetListOfFilesToSync><inUserName>bob</inUserName><inFileTypes><mExtension>val</mExtension>"
        "</inFileTypes><inFileTypes><mExtension>qzqz</mExtension></inFileTypes></GCVC:GetListOfFilesToSync>");
    EXPECT_EQ(
        "<FileInfoRV xsi:type=\"FileInfoRV\"><mException/><mExceptionID/><mFileInfo><mClientFilePath>a.val"
        "</mClientFilePath><mServerFileID>" +
            mFolder +
            "/a.val</mServerFileID><mFileType><mExtension>val</mExtension><mFileType/><mCreator/>"
            "</mFileType><mHexMD5Hash>900150983cd24fb0d6963f7d28e17f72</mHexMD5Hash></mFileInfo>"
            "</FileInfoRV>",
        answer);
    // The request named an extension nobody registered. It must yield no files and also leave the
    // process-wide table of file types as it was, or requests could make that table grow.
    EXPECT_EQ(nullptr, GFileType::FindRegisteredByExtension(U("qzqz"))) << "a request added a kind";

    GTable<GCVTConnectionInfo> connections;
    GCVToolsLayer::GetConnectionTracker()->GetConnections(connections);
    // Nobody registered in this test: asking for the list is enough to leave a record for bob in
    // the tracker.
    ASSERT_EQ(1, connections.GetCount()) << "the user's activity record";
    EXPECT_TRUE(connections[0].mUserName == U("bob"));
}

TEST_F(GCVTSynchronizeHandlersTest, SyncFileServesOnlyDistributedFiles)
{
    // The length is given because the first byte is zero; without it the string would be empty.
    WriteFile(mFolder + "/b.val", std::string("\x00\xab\x10", 3));
    // The content travels as lowercase hex followed by a closing ">", which XML escapes. The bytes
    // 00, AB and 10 thus become 00ab10 and then &gt;.
    EXPECT_EQ("<StringRV xsi:type=\"StringRV\"><mException/><mExceptionID/><mString>00ab10&gt;</mString>"
              "</StringRV>",
              Post(SyncFileRequest(mFolder + "/b.val", "b.val")));

    const std::string refused = Post(SyncFileRequest("/etc/passwd", "passwd"));
    EXPECT_NE(std::string::npos,
              refused.find("<mException>Could not sync passwd.\nNo group exports this file."
                           "</mException>"))
        << refused;
    // The 6 is the length of "passwd", the relative name from the request; the full server path is
    // not part of the error.
    EXPECT_NE(std::string::npos, refused.find("<mExceptionID>s 5206008 1 S 6 passwd</mExceptionID>"))
        << refused;
    EXPECT_NE(std::string::npos, refused.find("<mString/>")) << refused;
}

TEST_F(GCVTSynchronizeHandlersTest, MalformedRequestsAnswerErrorsAndServingGoesOn)
{
    // "zz" is not hexadecimal, so reading the hash fails. The operation still answers with HTTP
    // success, which Post checks, and reports the failure in its own result fields.
    const std::string subscribe = Post("<GCVC:SubscribeToFileType><inInfo>" + ClientInfo("mClientInfo", 2) +
                                       "<mFileType>eFileType-VAL</mFileType><mFileInfo><mFilePath>a.val</"
                                       "mFilePath><mHexMD5Hash>zz</mHexMD5Hash>"
                                       "</mFileInfo></inInfo></GCVC:SubscribeToFileType>");
    EXPECT_NE(std::string::npos, subscribe.find("<mLngError>s 2452 0</mLngError>")) << subscribe;
    EXPECT_NE(std::string::npos, subscribe.find("<mBool>false</mBool>")) << subscribe;
    EXPECT_EQ(std::string::npos, subscribe.find("<mTranslatedError/>")) << subscribe;

    // The same bad hash gives the same error ID, but this operation's answer has an exception
    // field instead of a localized error, so the test looks there.
    const std::string sync = Post("<GCVC:SyncFile><inFileInfo><mServerFileID>/x</"
                                  "mServerFileID><mHexMD5Hash>zz</mHexMD5Hash></inFileInfo>"
                                  "</GCVC:SyncFile>");
    EXPECT_NE(std::string::npos, sync.find("<mExceptionID>s 2452 0</mExceptionID>")) << sync;

    EXPECT_NE(std::string::npos, Post("<GCVC:GetVersion/>").find("<mMajor>1</mMajor>"));
}

TEST_F(GCVTSynchronizeHandlersTest, OperationsWithoutAnErrorFieldFaultWhenTheTrackerIsGone)
{
    // Drops the layer before the handlers ask for their services, so CheckStatus finds no tracker.
    // Its answer has no place for an error, which leaves a SOAP fault with status 500 as the way
    // to report it.
    mLayer.reset();
    GCVTSynchronizeHandlers handlers(GCVToolsLayer::GetSynchronizeServices());
    const std::string answer =
        ServeRaw(handlers, soaptest::MakeSoapRequest("<GCVC:CheckStatus>" + ClientInfo("inInfo", 2) +
                                                         "</GCVC:CheckStatus>",
                                                     kSyncURI, "GCVC"));
    EXPECT_EQ("HTTP/1.1 500 Internal Server Error", GetStatusLine(answer));
    EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Server</faultcode>")) << answer;
}

TEST_F(GCVTSynchronizeHandlersTest, CallsAreLoggedWithTheClientAndTheKind)
{
    dumptest::DumpScope scope;
    const std::string log = mScratch / "dump.log";
    GDump::gDump.SetFilePath(GPathName(U(log)));
    GDump::gDump.SetFileOutput(true);
    Post("<GCVC:GetVersion/>");
    Post("<GCVC:Ping/>");
    Post("<GCVC:CheckStatus>" + ClientInfo("inInfo", 2) + "</GCVC:CheckStatus>");
    Post("<GCVC:SubscribeToFileType><inInfo>" + ClientInfo("mClientInfo", 2) +
         "<mFileType>eFileType-VAL</mFileType></inInfo></GCVC:SubscribeToFileType>");
    // Stops file output before the log is read, so the text below covers just the four calls
    // above.
    GDump::gDump.SetFileOutput(false);

    const std::string text = dumptest::ReadFile(log);
    // The kind is logged by its folder name: eFileType-VAL from the request shows up as
    // ActionLists. GetVersion and Ping carry no client, so their lines end after the method name.
    for (const char* line :
         {" QCSynchronizeService::GetVersion\n", "QCSynchronizeService::Ping \n",
          "QCSynchronizeService::CheckStatus bob http://127.0.0.1:1\n",
          " QCSynchronizeService::SubscribeToFileType \n\t Target: bob http://127.0.0.1:1\n"
          "\t File type:ActionLists\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

} // namespace
