// The multipart form reader over the kit's decoder: bodies our own upload
// sent to the peer on 127.0.0.1, and small bodies written by the test.

#include "network/component/GNFactory.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/front/GNFront.h"
#include "network/http/GNHTTPImp.h"
#include "network/component/GNKitText.h"
#include "network/multipart/GNMultipartFormImp.h"
#include "support/HTTPPeer.h"
#include "support/NetworkTestSupport.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

using namespace network_test;

namespace
{
GString Text(const std::string& utf8)
{
    return ToGString(utf8, GUTF8Encoding::GetInstance());
}

// Builds one part with its leading delimiter but without a closing one, so that results can be
// joined and ParseBody can end them. The last line break belongs to the next delimiter and not to
// the content, so 1024 bytes passed in count as 1024.
std::string Part(const std::string& disposition, const std::string& content)
{
    return "--B0undary\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + content + "\r\n";
}

class GNMultipartFormTest : public ::testing::Test
{
protected:
    // Part files get a folder of their own inside the scratch folder, apart from the bodies the
    // tests write beside it.
    void SetUp() override
    {
        std::filesystem::create_directory(mFolder / "parts");
        mForm.reset(GNGetFactory()->NewMultipartForm());
        mForm->SetTempFolder(GPathName(Text(PartsFolder())));
    }

    std::string PartsFolder() const { return mFolder / "parts"; }

    // With patterns set, the names are regular expressions instead of literal field names.
    void Declare(std::initializer_list<const char*> names, bool patterns = false)
    {
        GTable<GString> table;
        for (const char* name : names)
            table.Append(Text(name));
        mForm->SetFields(table, patterns);
    }

    // Parses a body whose file holds its own headers.
    bool ParseBody(const std::string& parts)
    {
        const std::string file = mFolder / "body";
        // An empty argument leaves only the closing delimiter, which is a valid body with no
        // parts.
        WriteWholeFile(file, "Content-Type: multipart/form-data; boundary=B0undary\r\n\r\n" + parts +
                                 "--B0undary--\r\n");
        return mForm->ParseFile(GPathName(Text(file)));
    }

    std::string Messages()
    {
        GString text;
        mForm->GetMessages(text);
        return Utf8(text);
    }

    // Takes a pointer to member, so that one helper serves all getters that fill a string for a
    // part or header index.
    std::string Get(void (GNMultipartFormImp::*getter)(int, GString&), int index)
    {
        GString out;
        (mForm.get()->*getter)(index, out);
        return Utf8(out);
    }

    // Members are destroyed in reverse order: the form goes first, while the folder with its part
    // files and the network scope still exist.
    NetworkScope mScope;
    ScratchFolder mFolder;
    std::unique_ptr<GNMultipartFormImp> mForm;
};
} // namespace

TEST_F(GNMultipartFormTest, ReadsTheBodyOfOurOwnUpload)
{
    std::filesystem::create_directory(mFolder / "saved");
    HTTPPeer peer({"--save-dir", mFolder / "saved"});
    ASSERT_NE(0, peer.Port());
    const std::string content = "binary\0bytes\r\n--not a boundary\r\n" + std::string(3000, 'z');
    WriteWholeFile(mFolder / "upload.bin", std::string(content.data(), content.size()));
    std::unique_ptr<GNHTTPImp> client(GNGetFactory()->NewHTTP(true, 0));
    client->SetURL(Text(peer.URL("/echo")));
    GTable<GNHTTPFile> files;
    files.Append(GNHTTPFile{GBuffer("document"), GPathName(Text(mFolder / "upload.bin"))});
    client->SetFiles(files);
    GTable<GBufferPair> fields;
    fields.Append(GBufferPair{GBuffer("title"), GBuffer("A title")});
    client->SetFormFields(fields);
    GBuffer response;
    client->Post(response, nullptr);

    // The client chose the boundary itself, so it is known only from the header the peer saved.
    // The body is saved without headers, which is why the Content-Type line is cut out here and
    // handed to the parser separately.
    const std::string headers = ReadWholeFile(mFolder / "saved/headers-1");
    const size_t typeAt = headers.find("Content-Type:");
    ASSERT_NE(std::string::npos, typeAt);
    const std::string typeLine = headers.substr(typeAt, headers.find('\n', typeAt) - typeAt);

    Declare({"document", "title"});
    mForm->SetFileField(Text("document"), true);
    ASSERT_TRUE(mForm->ParseWithHeaderText(Text(typeLine), GPathName(Text(mFolder / "saved/body-1"))))
        << Messages();
    ASSERT_EQ(2, mForm->GetPartCount());
    EXPECT_EQ("document", Get(&GNMultipartFormImp::GetPartName, 0));
    EXPECT_EQ("upload.bin", Get(&GNMultipartFormImp::GetFileName, 0));
    // The content of a file part is found only in its file; the field value stays empty.
    EXPECT_EQ("", Get(&GNMultipartFormImp::GetFieldValue, 0));
    GPathName path;
    mForm->GetFilePath(0, path);
    const std::string partFile = Utf8(path.GetNativePath());
    EXPECT_EQ(content, ReadWholeFile(partFile));
    // The added slash keeps a sibling folder whose name merely starts the same way from matching.
    EXPECT_EQ(0u, partFile.find(PartsFolder() + "/"));
    EXPECT_EQ("form-data", Get(&GNMultipartFormImp::GetPartContentDisposition, 0));
    EXPECT_EQ("A title", Get(&GNMultipartFormImp::GetFieldValue, 1));
    EXPECT_EQ("", Get(&GNMultipartFormImp::GetFileName, 1));
    // The path still holds the file of part 0, so this also shows that a plain field clears the
    // caller's path.
    mForm->GetFilePath(1, path);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(1, mForm->GetHeaderCount());

    // The part files go with the form.
    mForm.reset();
    EXPECT_FALSE(FileExists(partFile));
}

TEST_F(GNMultipartFormTest, PlainFieldsHoldAtMost1024Bytes)
{
    // The limit is inclusive and does not hold for file fields: 1024 bytes in "small" and 5000 in
    // "upload" pass together, while one byte more in "small" fails the parse.
    Declare({"small", "upload"});
    mForm->SetFileField(Text("upload"), true);
    EXPECT_TRUE(ParseBody(Part("name=\"small\"", std::string(1024, 'a')) +
                          Part("name=\"upload\"; filename=\"u\"", std::string(5000, 'b'))));
    EXPECT_EQ("", Messages());
    EXPECT_FALSE(ParseBody(Part("name=\"small\"", std::string(1025, 'a'))));
    EXPECT_EQ("The field is too large", Messages());
    // A new parse starts without the old messages.
    EXPECT_TRUE(ParseBody(""));
    EXPECT_EQ("", Messages());
    EXPECT_EQ(0, mForm->GetPartCount());
}

TEST_F(GNMultipartFormTest, UndeclaredFieldsStopTheCheck)
{
    Declare({"a"});
    // Parsing ends at the first unknown name, so "x" is reported and "y" leaves no message.
    EXPECT_FALSE(ParseBody(Part("name=\"a\"", "1") + Part("name=\"x\"", "2") + Part("name=\"y\"", "3")));
    EXPECT_EQ("Unsupported form field 'x'", Messages());
}

TEST_F(GNMultipartFormTest, PatternsMatchWholeNames)
{
    // The expression has to cover the whole name: "file" lacks the digit, and "xfile1" contains a
    // match but has a character before it.
    Declare({"file[0-9]+"}, true);
    EXPECT_TRUE(ParseBody(Part("name=\"file1\"", "1") + Part("name=\"file22\"", "2")));
    EXPECT_FALSE(ParseBody(Part("name=\"file\"", "1")));
    EXPECT_FALSE(ParseBody(Part("name=\"xfile1\"", "1")));
    // SetFileField names the declared text, not what it matches.
    mForm->SetFileField(Text("file1"), true);
    // The 2000 bytes are above the limit for plain fields, so the parse can pass only if the field
    // counts as a file field. Marking "file1" has no such effect; marking the declared
    // "file[0-9]+" does.
    EXPECT_FALSE(ParseBody(Part("name=\"file1\"", std::string(2000, 'c'))));
    mForm->SetFileField(Text("file[0-9]+"), true);
    EXPECT_TRUE(ParseBody(Part("name=\"file1\"", std::string(2000, 'c'))));
}

// Both the field name and the file name try to climb out of the folder. They are reported
// unchanged as text, but the path of the saved file is built without them.
TEST_F(GNMultipartFormTest, NamesNeverBecomePaths)
{
    Declare({"../../x"});
    mForm->SetFileField(Text("../../x"), true);
    ASSERT_TRUE(ParseBody(Part("name=\"../../x\"; filename=\"../../evil.sh\"", "payload")));
    EXPECT_EQ("../../evil.sh", Get(&GNMultipartFormImp::GetFileName, 0));
    GPathName path;
    mForm->GetFilePath(0, path);
    const std::string file = Utf8(path.GetNativePath());
    // Comparing the direct parent rules out subfolders as well as folders further up.
    EXPECT_EQ(PartsFolder(), std::filesystem::path(file).parent_path().string());
    EXPECT_EQ(std::string::npos, file.find("evil"));
    EXPECT_EQ("payload", ReadWholeFile(file));
    EXPECT_FALSE(FileExists(mFolder / "evil.sh"));
}

TEST_F(GNMultipartFormTest, AFileHoldingTheBoundaryAfterALineFeedStaysWhole)
{
    Declare({"upload", "title"});
    mForm->SetFileField(Text("upload"), true);
    std::string content(5000, 'd');
    // The inserted text is 18 characters long, as is the stretch it replaces, so the content stays
    // at 5000 bytes. It looks like a delimiter line, but only a line feed stands before it, and a
    // real delimiter needs a carriage return and a line feed.
    content.replace(2000, 18, "x\n--B0undary\r\nzzzz");
    ASSERT_TRUE(ParseBody(Part("name=\"upload\"; filename=\"u.bin\"", content) + Part("name=\"title\"", "T")))
        << Messages();
    ASSERT_EQ(2, mForm->GetPartCount());
    GPathName path;
    mForm->GetFilePath(0, path);
    const std::string saved = ReadWholeFile(Utf8(path.GetNativePath()));
    // Compared as a condition, so that a failure prints the size kept instead of two strings of
    // 5000 bytes.
    EXPECT_TRUE(content == saved) << saved.size() << " bytes kept";
    EXPECT_EQ("T", Get(&GNMultipartFormImp::GetFieldValue, 1));
}

TEST_F(GNMultipartFormTest, ACutBodyIsRefusedAndKeepsTheWholeParts)
{
    Declare({"title", "upload"});
    mForm->SetFileField(Text("upload"), true);
    const std::string file = mFolder / "cut";
    const std::string upload = Part("name=\"upload\"; filename=\"u\"", std::string(3000, 'u'));
    // The first 1500 characters of the upload hold its headers and the start of its data, but no
    // delimiter after it. The title before it is complete and therefore remains readable after the
    // failed parse.
    WriteWholeFile(file, "Content-Type: multipart/form-data; boundary=B0undary\r\n\r\n" +
                             Part("name=\"title\"", "T") + upload.substr(0, 1500));
    EXPECT_FALSE(mForm->ParseFile(GPathName(Text(file))));
    EXPECT_EQ("[289] No closing boundary found: the body is cut short", Messages());
    ASSERT_EQ(1, mForm->GetPartCount());
    EXPECT_EQ("T", Get(&GNMultipartFormImp::GetFieldValue, 0));
}

TEST_F(GNMultipartFormTest, HeaderListAndKitFailures)
{
    Declare({"a"});
    const std::string file = mFolder / "bare";
    // This file starts directly with the first delimiter; the boundary comes from the header list
    // alone.
    WriteWholeFile(file, Part("name=\"a\"", "v") + "--B0undary--\r\n");
    GTable<GNMultipartHeader> headers;
    headers.Append(GNMultipartHeader{Text("Content-Type"), Text("multipart/form-data; boundary=B0undary")});
    ASSERT_TRUE(mForm->ParseWithHeaderList(headers, GPathName(Text(file))));
    EXPECT_EQ("v", Get(&GNMultipartFormImp::GetFieldValue, 0));
    EXPECT_EQ("Content-Type", Get(&GNMultipartFormImp::GetHeaderName, 0));

    // Without a boundary the kit refuses the body; the reason is kept.
    EXPECT_FALSE(mForm->ParseWithHeaderText(Text("Content-Type: text/plain"), GPathName(Text(file))));
    // Position 0 shows that the kit's code leads the text and that no message of an earlier parse
    // stands before it.
    EXPECT_EQ(0u, Messages().find("[203] "));
    EXPECT_FALSE(mForm->ParseFile(GPathName(Text(mFolder / "missing"))));
    // Only the bracket is checked here, so the test does not depend on the code reported for a
    // missing file.
    EXPECT_EQ(0u, Messages().find("["));
}
