// The synchronisation service of the running program, through raw requests
// on 127.0.0.1.

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "support/SyncRequestPieces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

using soaptest::GetSoapBodyContent;
using soaptest::GetStatusLine;

namespace
{

// Sends raw SOAP bodies to a server started afresh for each test and compares what comes back as
// text. A request goes through Post, which checks the HTTP status and hands on the body content;
// log lines are then awaited in the server's output. The group tests first add a group that
// distributes a folder, and write files there before asking for them.
const char kOK[] = "HTTP/1.1 200 OK";

class SyncServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mServer.Start()) << mServer.GetOutput(); }

    // The body of the answer, after checking that it went out as a success.
    std::string Post(const std::string& bodyContent)
    {
        const std::string answer = mServer.PostSync(bodyContent);
        // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot stand in a
        // function that returns a string. After a wrong status the caller still gets the body.
        EXPECT_EQ(kOK, GetStatusLine(answer)) << bodyContent << "\n" << answer;
        return GetSoapBodyContent(answer);
    }

    // Declared before the server, whose initialiser takes its path. Destruction runs in reverse,
    // so the folder outlives the server object.
    ScratchFolder mFolder;
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

TEST_F(SyncServiceTest, ConstantAndStatusAnswers)
{
    for (const SyncExchange& row : StatelessSyncExchanges())
        EXPECT_EQ(row.mAnswer, Post(row.mRequest)) << row.mRequest;

    // Each call's line, after the time stamp.
    for (const char* line :
         {" QCSynchronizeService::GetVersion\n", " QCSynchronizeService::GetPreferredSyncInterval\n",
          "QCSynchronizeService::Ping \n", "QCSynchronizeService::CheckStatus bob http://127.0.0.1:1\n",
          " QCSynchronizeService::UnregisterClient bob http://127.0.0.1:1\n",
          " QCSynchronizeService::Translate\n"})
        EXPECT_TRUE(mServer.WaitForOutput(line)) << line << "\n" << mServer.GetOutput();
}

TEST_F(SyncServiceTest, AnOldClientIsRefusedInItsLanguage)
{
    const std::string answer =
        Post("<GCVC:RegisterClient>" + ClientInfo("inInfo", 1) + "</GCVC:RegisterClient>");
    // The 4 is the length of the word after it, desk. The refusal travels in a 200 answer, so it
    // shows only in the body.
    EXPECT_NE(std::string::npos, answer.find("<mLngError>s 15000012 1 S 4 desk</mLngError>")) << answer;
    EXPECT_NE(std::string::npos, answer.find("<mBool>false</mBool>")) << answer;
    EXPECT_NE(std::string::npos, answer.find("does not support desk.</mTranslatedError>")) << answer;
}

TEST_F(SyncServiceTest, ASubscriptionLogsItsTargetAndKind)
{
    // The kind is logged by its folder name, whatever the subscription then
    // answers for a client that never registered.
    Post("<GCVC:SubscribeToFileType><inInfo>" + ClientInfo("mClientInfo", 2) +
         "<mFileType>eFileType-VAL</mFileType></inInfo></GCVC:SubscribeToFileType>");
    EXPECT_TRUE(mServer.WaitForOutput(" QCSynchronizeService::SubscribeToFileType \n\t Target: bob "
                                      "http://127.0.0.1:1\n\t File type:ActionLists\n"))
        << mServer.GetOutput();
}

// A group that includes everybody and distributes folder D.
class SyncServiceGroupTest : public SyncServiceTest
{
protected:
    void SetUp() override
    {
        // The group is added through the running server, so the server must be up first.
        SyncServiceTest::SetUp();
        mShared = mFolder / "D";
        ASSERT_EQ(0, ::mkdir(mShared.c_str(), 0700));
        std::string error;
        ASSERT_NE("", e2e::AddGroup(mServer, {"Everybody", {mShared}, {}, {}}, error)) << error;
    }

    std::string mShared;
};

TEST_F(SyncServiceGroupTest, TheUsersFilesAreListedWithTheirDigests)
{
    WriteFile(mShared + "/a.val", "abc");
    WriteFile(mShared + "/other.icc", "not asked for");
    const std::string answer = Post(
        "<GCVC:GetListOfFilesToSync><inUserName>bob</inUserName><inFileTypes><mExtension>val</mExtension>"
        "</inFileTypes></GCVC:GetListOfFilesToSync>");
    // The whole answer is compared, so an entry for other.icc would fail the test. The client path
    // is relative to D while the server's file ID is the full path, and the digest is the MD5 of
    // the three bytes abc.
    EXPECT_EQ(
        "<FileInfoRV xsi:type=\"FileInfoRV\"><mException/><mExceptionID/><mFileInfo><mClientFilePath>a.val"
        "</mClientFilePath><mServerFileID>" +
            mShared +
            "/a.val</mServerFileID><mFileType><mExtension>val</mExtension><mFileType/><mCreator/>"
            "</mFileType><mHexMD5Hash>900150983cd24fb0d6963f7d28e17f72</mHexMD5Hash></mFileInfo>"
            "</FileInfoRV>",
        answer);
    EXPECT_TRUE(mServer.WaitForOutput(" QCSynchronizeService::GetListOfFilesToSync\n"))
        << mServer.GetOutput();
}

TEST_F(SyncServiceGroupTest, SyncFileServesOnlyDistributedFiles)
{
    // The length is given because the content begins with a zero byte, at which a plain C string
    // would end.
    WriteFile(mShared + "/b.val", std::string("\x00\xab\x10", 3));
    EXPECT_EQ("<StringRV xsi:type=\"StringRV\"><mException/><mExceptionID/><mString>00ab10&gt;</mString>"
              "</StringRV>",
              Post(SyncFileRequest(mShared + "/b.val", "b.val")));

    // A link in D to a file outside it, and a folder beside D whose name
    // differs only in case: neither is exported.
    WriteFile(mFolder / "outside.val", "secret");
    // The link's own path lies under D, so comparing path prefixes alone would let it through.
    ASSERT_EQ(0, ::symlink((mFolder / "outside.val").c_str(), (mShared + "/out.val").c_str()));
    // Needs a file system that tells case apart; elsewhere D already takes the name and this
    // fails.
    ASSERT_EQ(0, ::mkdir((mFolder / "d").c_str(), 0700));
    WriteFile(mFolder / "d/b.val", "sibling");

    struct Row
    {
        std::string path;
        std::string relative;
    };
    const Row refused[] = {
        {"/etc/passwd", "passwd"},
        {mShared + "/out.val", "out.val"},
        {mFolder / "d/b.val", "b.val"},
    };
    for (const Row& row : refused)
    {
        const std::string answer = Post(SyncFileRequest(row.path, row.relative));
        // For out.val the exception ID ends in "7 out.val", the name after its length. The third
        // row shares the relative name b.val with the file served above, so the full path must
        // decide.
        EXPECT_EQ("<StringRV xsi:type=\"StringRV\"><mException>Could not sync " + row.relative +
                      ".\nNo group exports this file.</mException><mExceptionID>s 5206008 1 S " +
                      std::to_string(row.relative.size()) + " " + row.relative +
                      "</mExceptionID><mString/></StringRV>",
                  answer)
            << row.path;
    }
    EXPECT_TRUE(mServer.WaitForOutput(" QCSynchronizeService::SyncFile\n")) << mServer.GetOutput();
}

} // namespace
