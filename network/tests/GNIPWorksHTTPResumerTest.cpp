// Continued downloads: the resumer's files and rules, and the HTTP client's
// Get with resuming on, against the Python peer on 127.0.0.1.

#include "network/component/GNFactory.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/front/GNFront.h"
#include "network/errors/GNException.h"
#include "network/http/GNHTTPImp.h"
#include "network/http/GNIPWorksHTTPResumer.h"
#include "network/component/GNKitText.h"
#include "support/HTTPPeer.h"
#include "support/NetworkTestSupport.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

using namespace network_test;

namespace
{
// Checks downloads that pick up an earlier, unfinished attempt. Such an attempt is a pair of files
// in the resume folder: the data so far, and an info file of the same name plus .txt with the URL
// and the full length. A test may plant a pair, then runs one Get through GetThrown and compares
// the target file, what is left in the resume folder and the requests the peer saved. A finished
// download removes the pair, and a failed one keeps it for the next try. The last two tests leave
// out the transfer and check how the resumer reads info files.
constexpr int kHTTPError = 10111145;

GString Text(const std::string& utf8)
{
    return ToGString(utf8, GUTF8Encoding::GetInstance());
}

// Sorted because a directory iterator has no fixed order. The broken transfer test relies on a
// data file coming before its info file, whose name is the same with .txt added.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts requests by their header files. Searching backwards from position 0 can match only at the
// start of the name, so saved bodies are not counted.
int SavedRequests(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind("headers-", 0) == 0 ? 1 : 0;
    return count;
}

class GNIPWorksHTTPResumerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(0, mPeer.Port());
        // The peer is already running, but both folders are made before the first request goes
        // out.
        std::filesystem::create_directory(mFolder / "resume");
        std::filesystem::create_directory(mFolder / "saved");
        mClient.reset(GNGetFactory()->NewHTTP(false, 0));
        mClient->SetResume(true);
        mClient->SetResumeFolder(GPathName(Text(ResumeFolder())));
        mClient->SetDownloadFile(GPathName(Text(Target())));
    }

    std::string ResumeFolder() const { return mFolder / "resume"; }
    std::string Target() const { return mFolder / "target"; }
    std::string Resume(const std::string& name) const { return ResumeFolder() + "/" + name; }

    // An earlier attempt: its data file and its info file.
    void EarlierAttempt(const std::string& url, const std::string& data, const std::string& length)
    {
        WriteWholeFile(Resume("HTTPDownload_00001"), data);
        // URL, line break, then the length with no line break after it: the same form that the
        // broken transfer test finds after a real attempt.
        WriteWholeFile(Resume("HTTPDownload_00001.txt"), url + "\r\n" + length);
    }

    // Runs one Get and returns the message ID of the GNException, or 0 when none came. Other
    // exception types pass through and fail the test.
    int GetThrown(const std::string& url)
    {
        mClient->SetURL(Text(url));
        GBuffer response;
        try
        {
            mClient->Get(response, nullptr);
        }
        catch (const GNException& e)
        {
            return e.GetMessageID();
        }
        return 0;
    }

    NetworkScope mScope;
    ScratchFolder mFolder;
    HTTPPeer mPeer{{"--save-dir", mFolder / "saved"}};
    // Declared last and so destroyed first, while the peer and the folders are still there.
    std::unique_ptr<GNHTTPImp> mClient;
};
} // namespace

TEST_F(GNIPWorksHTTPResumerTest, ContinuesFromTheBytesOnDisk)
{
    const std::string url = mPeer.URL("/bytes?size=1000");
    EarlierAttempt(url, PatternBytes(300), "1000");
    EXPECT_EQ(0, GetThrown(url));
    EXPECT_EQ(PatternBytes(1000), ReadWholeFile(Target()));
    EXPECT_TRUE(FolderNames(ResumeFolder()).empty());
    // Request 1 is the HEAD request, so the continued Get is request 2. The 300 bytes on disk are
    // offsets 0 to 299, hence a range from 300 on.
    EXPECT_NE(std::string::npos, ReadWholeFile(mFolder / "saved/headers-2").find("Range: bytes=300-"));
}

TEST_F(GNIPWorksHTTPResumerTest, CompleteDataNeedsOnlyTheHeadRequest)
{
    const std::string url = mPeer.URL("/bytes?size=1000");
    EarlierAttempt(url, PatternBytes(1000), "1000");
    EXPECT_EQ(0, GetThrown(url));
    EXPECT_EQ(PatternBytes(1000), ReadWholeFile(Target()));
    // All 1000 of 1000 bytes are on disk, so no Get may follow the first request.
    EXPECT_EQ(1, SavedRequests(mFolder / "saved"));
    EXPECT_TRUE(FolderNames(ResumeFolder()).empty());
}

TEST_F(GNIPWorksHTTPResumerTest, AServerIgnoringTheRangeStartsTheDataOver)
{
    // The peer answers the range request with the full 1000 bytes. Added to the 300 on disk they
    // would make 1300, so the old bytes have to go first.
    const std::string url = mPeer.URL("/bytes?size=1000&ignore_range=1");
    EarlierAttempt(url, PatternBytes(300), "1000");
    EXPECT_EQ(0, GetThrown(url));
    EXPECT_EQ(PatternBytes(1000), ReadWholeFile(Target()));
}

TEST_F(GNIPWorksHTTPResumerTest, DataLongerThanTheLengthStartsOver)
{
    const std::string url = mPeer.URL("/bytes?size=1000");
    // 1200 bytes cannot be the beginning of a 1000 byte file, and no range is left to ask for.
    EarlierAttempt(url, PatternBytes(1200), "1000");
    EXPECT_EQ(0, GetThrown(url));
    EXPECT_EQ(PatternBytes(1000), ReadWholeFile(Target()));
    EXPECT_TRUE(FolderNames(ResumeFolder()).empty());
}

TEST_F(GNIPWorksHTTPResumerTest, AChangedLengthStartsOver)
{
    const std::string url = mPeer.URL("/bytes?size=1000");
    // The info file says 1200 while the server now offers 1000. A different length means different
    // content, so the earlier bytes no longer count.
    EarlierAttempt(url, PatternBytes(300), "1200");
    EXPECT_EQ(0, GetThrown(url));
    EXPECT_EQ(PatternBytes(1000), ReadWholeFile(Target()));
}

TEST_F(GNIPWorksHTTPResumerTest, AnErrorPageNeverJoinsTheData)
{
    const std::string url = mPeer.URL("/flaky?size=1000");
    EarlierAttempt(url, PatternBytes(300), "1000");
    EXPECT_EQ(kHTTPError, GetThrown(url));
    // The error page goes to the target file, where the caller can read it, while the pair in the
    // resume folder stays as it was, byte for byte. Had the page been appended, a later attempt
    // would continue from damaged data.
    EXPECT_EQ("gone for now", ReadWholeFile(Target()));
    EXPECT_EQ(PatternBytes(300), ReadWholeFile(Resume("HTTPDownload_00001")));
    EXPECT_EQ(url + "\r\n1000", ReadWholeFile(Resume("HTTPDownload_00001.txt")));
}

TEST_F(GNIPWorksHTTPResumerTest, ABrokenTransferKeepsWhatArrived)
{
    const std::string url = mPeer.URL("/cut?size=1000");
    EXPECT_NE(0, GetThrown(url));
    // No pair was planted, so the resumer chose the file name itself and the test has to look it
    // up.
    const std::vector<std::string> names = FolderNames(ResumeFolder());
    // Fatal, because both names are indexed below.
    ASSERT_EQ(2u, names.size());
    // The peer breaks off after 500 of the 1000 bytes. Those are kept, and the info file already
    // holds the full length, so the next attempt can continue.
    EXPECT_EQ(PatternBytes(500), ReadWholeFile(Resume(names[0])));
    EXPECT_EQ(url + "\r\n1000", ReadWholeFile(Resume(names[1])));
    EXPECT_EQ(names[0] + ".txt", names[1]);
    // A partial download does not show up under the target name.
    EXPECT_FALSE(FileExists(Target()));
}

TEST_F(GNIPWorksHTTPResumerTest, InfoFilesThatDoNotCount)
{
    const std::string url = mPeer.URL("/bytes?size=1000");
    // No second line; and a matching file whose extension is in capitals.
    WriteWholeFile(Resume("HTTPDownload_00007"), PatternBytes(100));
    // The URL matches, but nothing follows the line break, so there is no length to check the data
    // against.
    WriteWholeFile(Resume("HTTPDownload_00007.txt"), url + "\r\n");
    WriteWholeFile(Resume("HTTPDownload_00008"), PatternBytes(100));
    // URL and length are both good here; only the capitals in the extension rule the file out.
    WriteWholeFile(Resume("HTTPDownload_00008.TXT"), url + "\r\n1000");
    // The constructor is given the folder and the URL, and IsResuming then tells whether a usable
    // earlier attempt was found.
    GNIPWorksHTTPResumer resumer(GPathName(Text(ResumeFolder())), GBuffer(url.c_str()));
    EXPECT_FALSE(resumer.IsResuming());
}

TEST(GNIPWorksHTTPResumerInfoTest, InfoLines)
{
    // CR LF, LF and CR each end a line, and CR LF counts as one end; otherwise the first case
    // would give an empty second line. A second line exists only if something follows the first
    // line's end: "u\r\n" has none, while "u\r\n\r\n" has an empty one.
    const struct
    {
        const char* mBytes;
        bool mFirst;
        const char* mLine1;
        bool mSecond;
        const char* mLine2;
    } cases[] = {
        {"u\r\n1000", true, "u", true, "1000"},
        {"u\n1000\n", true, "u", true, "1000"},
        {"u\r1000", true, "u", true, "1000"},
        {"u\r\n", true, "u", false, ""},
        {"u", true, "u", false, ""},
        {"", false, "", false, ""},
        {"u\r\n\r\n", true, "u", true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mBytes);
        GBuffer first;
        GBuffer second;
        bool hasSecond = false;
        ASSERT_EQ(c.mFirst, GNIPWorksHTTPResumer::ReadInfoLines(GBuffer(c.mBytes), first, second, hasSecond));
        // Without a first line the outputs mean nothing, so they are not compared.
        if (!c.mFirst)
            continue;
        EXPECT_EQ(std::string(c.mLine1), std::string(first.GetCString()));
        EXPECT_EQ(c.mSecond, hasSecond);
        if (c.mSecond)
        {
            EXPECT_EQ(std::string(c.mLine2), std::string(second.GetCString()));
        }
    }
    // Leading blanks are skipped and reading stops at the first character that is not a digit. A
    // sign is kept, text without digits gives 0, and a number too large for 64 bits stops at
    // INT64_MAX instead of wrapping.
    EXPECT_EQ(1000, GNIPWorksHTTPResumer::ReadLength(GBuffer("  1000x")));
    EXPECT_EQ(-5, GNIPWorksHTTPResumer::ReadLength(GBuffer("-5")));
    EXPECT_EQ(0, GNIPWorksHTTPResumer::ReadLength(GBuffer("abc")));
    EXPECT_EQ(INT64_MAX, GNIPWorksHTTPResumer::ReadLength(GBuffer("99999999999999999999999")));
}
