// Posting forms: the plain variant over the HTTP component and the upload
// variant over the WebUpload component, against the peer on 127.0.0.1.

#include "network/component/GNFactory.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/front/GNFront.h"
#include "network/errors/GNException.h"
#include "network/http/GNHTTPImp.h"
#include "network/component/GNKitText.h"
#include "support/HTTPPeer.h"
#include "support/NetworkTestSupport.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

using namespace network_test;

namespace
{
// Posts forms, files and raw data through clients from the network factory and checks both ends:
// the requests as the peer saved them, and what the client reports afterwards. The fixture
// prepares a scratch folder, three small files and a running peer, and hands out clients with or
// without the upload component. Content is set on a client before the post. The peer numbers what
// it saves from 1, so a test's second request is read back as body-2 and headers-2. Status and
// response headers are state of the client and are asked of the one that sent the request.
GString Text(const std::string& utf8)
{
    return ToGString(utf8, GUTF8Encoding::GetInstance());
}

GTable<GBufferPair> Pairs(std::initializer_list<std::pair<std::string, std::string>> pairs)
{
    GTable<GBufferPair> table;
    for (const auto& pair : pairs)
        table.Append(GBufferPair{GBuffer(pair.first.c_str()), GBuffer(pair.second.c_str())});
    return table;
}

class GNHTTPUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(0, mPeer.Port());
        // Each file's text holds its number, so a saved body shows which of the three was sent.
        for (int i = 1; i <= 3; ++i)
            WriteWholeFile(File(i), "content of file " + std::to_string(i) + "\n");
    }

    std::string File(int i) const { return mFolder / ("file" + std::to_string(i) + ".txt"); }
    std::string Saved(const std::string& name) const { return ReadWholeFile(mFolder / "saved/" + name); }

    // The caller owns the client. The path may carry a query, such as /status?code=201, which
    // tells the peer what to answer.
    std::unique_ptr<GNHTTPImp> Client(bool withUpload, const std::string& path)
    {
        std::unique_ptr<GNHTTPImp> client(GNGetFactory()->NewHTTP(withUpload, 0));
        client->SetURL(Text(mPeer.URL(path)));
        return client;
    }

    // Builds parts named file1 to fileN on the files from SetUp, so count must not exceed 3.
    GTable<GNHTTPFile> Files(int count) const
    {
        GTable<GNHTTPFile> files;
        for (int i = 1; i <= count; ++i)
            files.Append(GNHTTPFile{GBuffer(("file" + std::to_string(i)).c_str()), GPathName(Text(File(i)))});
        return files;
    }

    // Returns the code and reports through parsed whether the client had a status to give. When
    // parsed is false the tests ignore the code.
    static int Status(GNHTTPImp& client, bool& parsed)
    {
        GString version;
        GString reason;
        int code = 0;
        parsed = client.GetStatus(version, code, reason);
        return code;
    }

    NetworkScope mScope;
    ScratchFolder mFolder;
    // Members are built in the order they are declared. This one has to stand between the scratch
    // folder, which it needs, and the peer, which is started with "saved" as its save folder.
    bool mMadeSaved = std::filesystem::create_directory(mFolder / "saved");
    HTTPPeer mPeer{{"--save-dir", mFolder / "saved"}};
};
} // namespace

TEST_F(GNHTTPUploadTest, UploadSendsFilesFileNamesAndFieldsInOrder)
{
    auto client = Client(true, "/echo");
    client->SetFiles(Files(2));
    client->SetFileNames(Pairs({{"named", File(3)}}));
    client->SetFormFields(Pairs({{"a", "1"}, {"b", "two"}}));
    // Raw data is set along with the form to show that the form wins: the body must not hold this
    // text.
    client->SetPostData(GBuffer("raw body never sent"), GBuffer("text/plain"));
    GBuffer response;
    client->Post(response, nullptr);

    const std::string headers = Saved("headers-1");
    const std::string body = Saved("body-1");
    EXPECT_NE(std::string::npos, headers.find("Content-Type: multipart/form-data; boundary="));
    EXPECT_EQ(std::string::npos, body.find("raw body never sent"));
    const size_t file1 = body.find("name=\"file1\"; filename=\"file1.txt\"");
    const size_t file2 = body.find("name=\"file2\"; filename=\"file2.txt\"");
    // The part was set with the full path of file 3, but only the last path component goes out as
    // its filename.
    const size_t named = body.find("name=\"named\"; filename=\"file3.txt\"");
    const size_t a = body.find("name=\"a\"\r\n\r\n1\r\n");
    const size_t b = body.find("name=\"b\"\r\n\r\ntwo\r\n");
    // A part that is not found gives npos, the largest size_t. In the middle of the chain that
    // already fails a comparison, but a missing last part would pass "a < b", so its presence is
    // asserted by itself.
    ASSERT_NE(std::string::npos, file1);
    ASSERT_NE(std::string::npos, b);
    EXPECT_LT(file1, file2);
    EXPECT_LT(file2, named);
    EXPECT_LT(named, a);
    EXPECT_LT(a, b);
    EXPECT_NE(std::string::npos, body.find("content of file 2\n"));

    bool parsed = false;
    EXPECT_EQ(200, Status(*client, parsed));
    EXPECT_TRUE(parsed);
    EXPECT_GT(client->GetResponseHeaderCount(), 0);
}

TEST_F(GNHTTPUploadTest, UploadAnswersForTheComponentThatServed)
{
    auto client = Client(true, "/status?code=201");
    // Starts as true so that the false below must come from the client, which has no response
    // before its first request.
    bool parsed = true;
    EXPECT_EQ(0, client->GetResponseHeaderCount());
    Status(*client, parsed);
    EXPECT_FALSE(parsed);

    GBuffer response;
    client->Post(response, nullptr);
    EXPECT_EQ(201, Status(*client, parsed));
    // The same client changes from a post to a Get. Reading 202 instead of the earlier 201 shows
    // that the status follows the latest request.
    client->SetURL(Text(mPeer.URL("/status?code=202")));
    client->Get(response, nullptr);
    EXPECT_EQ(202, Status(*client, parsed));
    // Abort also drops the response: the status and the header count go back to what they were
    // before the first request.
    client->Abort();
    Status(*client, parsed);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(0, client->GetResponseHeaderCount());
}

TEST_F(GNHTTPUploadTest, UploadErrorStatusThrows)
{
    auto client = Client(true, "/status?code=500");
    GBuffer response;
    try
    {
        client->Post(response, nullptr);
        FAIL() << "no exception";
    }
    catch (const GNException& e)
    {
        EXPECT_EQ(10111145, e.GetMessageID());
    }
    // The exception does not take the response with it; the status that caused it can still be
    // read.
    bool parsed = false;
    EXPECT_EQ(500, Status(*client, parsed));
}

TEST_F(GNHTTPUploadTest, PlainPostSendsTheFirstFileWhole)
{
    auto client = Client(false, "/echo");
    client->SetFiles(Files(3));
    GBuffer response;
    client->Post(response, nullptr);
    // The comparison covers the whole body, so it also shows that the plain variant adds no
    // multipart framing and leaves out files 2 and 3.
    EXPECT_EQ("content of file 1\n", Saved("body-1"));
}

TEST_F(GNHTTPUploadTest, PlainPostBodies)
{
    auto client = Client(false, "/echo");
    GBuffer response;
    client->SetFormFields(Pairs({{"a", "1"}, {"b", "2"}}));
    client->Post(response, nullptr);
    EXPECT_EQ("a=1&b=2", Saved("body-1"));
    EXPECT_NE(std::string::npos, Saved("headers-1").find("Content-Type: application/x-www-form-urlencoded"));

    // The test leaves the fields set. Raw data given after them replaces them as the body and
    // brings its own content type.
    client->SetPostData(GBuffer("{\"raw\":true}"), GBuffer("application/json"));
    client->Post(response, nullptr);
    EXPECT_EQ("{\"raw\":true}", Saved("body-2"));
    EXPECT_NE(std::string::npos, Saved("headers-2").find("Content-Type: application/json"));
}

TEST_F(GNHTTPUploadTest, PlainPostReturnsOnAnErrorStatus)
{
    auto client = Client(false, "/status?code=500&size=7");
    GBuffer response;
    client->Post(response, nullptr);
    // Unlike the upload variant, the plain post does not throw on a 500. The caller gets the error
    // body, here the 7 bytes asked for with size=7, and has to look at the status.
    EXPECT_EQ("eeeeeee", Bytes(response));
    bool parsed = false;
    EXPECT_EQ(500, Status(*client, parsed));
}
