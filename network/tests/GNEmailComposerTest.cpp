// The mail writer: exact bytes of both message shapes, Base64 edges, content
// types of attachments, and refused addresses.

#include "foundation/errors/GException.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/errors/GNException.h"
#include "network/mail/GNEmailComposer.h"
#include "network/tests/support/MailTestSupport.h"
#include "network/tests/support/NetworkTestSupport.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using network_test::DecodeBase64;
using network_test::NetworkScope;

namespace
{
// The boundary parameter in the headers starts with four dashes; a delimiter line puts two more in
// front, hence six here. The closing delimiter adds two at the end.
const std::string kDelimiter = "------=NEXT_PART_QDSFqpterERGdf:sfdzeftrh";

std::string Bytes(const GBuffer& buffer)
{
    return std::string(buffer.GetData() != nullptr ? buffer.GetData() : "", buffer.GetLength());
}

// Every line gets its CRLF, the last one too, so an empty string in the list stands for a blank
// line in the message.
std::string Join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

class EmailComposerTest : public ::testing::Test
{
protected:
    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const std::string path = mFolder / name;
        // The temporary stream is closed at the end of this statement, so the content is written
        // out before the path is used.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // The whole message, with the fixed names of most cases.
    std::string Compose(const std::vector<std::string>& files, const GString& body = GString("abc"),
                        const GString& subject = GString("Hi"), const GString& recipientName = GString("Bob"),
                        const GString& senderName = GString("Alice"))
    {
        GTable<GPathName> attachments;
        for (const std::string& file : files)
            attachments.Append(GPathName(GString::FromUTF8(file.c_str())));
        GBuffer bytes;
        GMemoryOutStream out(bytes);
        // Starts filled so that the check below shows success clearing the message, not just
        // leaving it alone.
        GString error("stale");
        EXPECT_TRUE(ComposeEmailMessage(GString("bob@example.com"), recipientName,
                                        GString("alice@example.com"), senderName, subject, body, attachments,
                                        error, out));
        EXPECT_TRUE(error.IsEmpty());
        return Bytes(bytes);
    }

    NetworkScope mNetwork;
    ScratchFolder mFolder;
};

// The encoded words are those of Compose's default names and subject. A test that changes one of
// them needs its own lines.
const std::vector<std::string> kHeaderLines = {"To: \"=?UTF-8?B?Qm9i?=\" <bob@example.com>",
                                               "From: \"=?UTF-8?B?QWxpY2U=?=\" <alice@example.com>",
                                               "Subject: =?UTF-8?B?SGk=?=", "MIME-Version: 1.0"};

TEST_F(EmailComposerTest, TextOnlyMessageHasExactBytes)
{
    std::vector<std::string> lines = kHeaderLines;
    lines.insert(lines.end(), {"Content-Type: text/plain; charset=\"UTF-8\"",
                               "Content-Transfer-Encoding: base64", "", "YWJj"});
    EXPECT_EQ(Compose({}), Join(lines));
}

TEST_F(EmailComposerTest, MultipartMessageHasExactBytes)
{
    // 58 bytes are one more than a full line takes: 57 zeros give 76 times A, and the last byte
    // gives AA== on a line of its own.
    const std::string file = WriteFile("data.bin", std::string(58, '\0'));
    std::vector<std::string> lines = kHeaderLines;
    lines.insert(lines.end(),
                 {"Content-Type: multipart/mixed; boundary=\"----=NEXT_PART_QDSFqpterERGdf:sfdzeftrh\"",
                  "Content-Transfer-Encoding: 8bit", "", "This is a multi-part message in MIME format.", "",
                  kDelimiter, "Content-Type: text/plain; charset=\"UTF-8\"",
                  "Content-Transfer-Encoding: base64", "", "YWJj", "", kDelimiter,
                  "Content-Type: application/octet-stream; name=\"=?UTF-8?B?ZGF0YS5iaW4=?=\"",
                  "Content-Transfer-Encoding: base64",
                  "Content-Disposition: attachment; filename=\"=?UTF-8?B?ZGF0YS5iaW4=?=\"", "",
                  std::string(76, 'A'), "AA==", kDelimiter + "--"});
    EXPECT_EQ(Compose({file}), Join(lines));
}

TEST_F(EmailComposerTest, HeaderVariants)
{
    const std::string plain = Compose({}, GString("abc"), GString(""), GString(""), GString(""));
    // An empty name leaves out the quoted part and its space, while an empty subject keeps the
    // header with nothing after the space. Position 0 also pins the header order.
    EXPECT_EQ(plain.find("To: <bob@example.com>\r\nFrom: <alice@example.com>\r\nSubject: \r\n"), 0u);

    const std::string longSubject(300, 'x');
    const std::string message = Compose({}, GString("abc"), GString(longSubject.c_str()));
    const std::string expected =
        "Subject: " + Bytes(EncodeBase64Text(GString(longSubject.c_str()), true)) + "\r\nMIME-Version";
    // The 300 characters stay in one encoded word on one line; the MIME-Version that follows
    // directly shows there is no folding.
    EXPECT_NE(message.find(expected), std::string::npos);
    // 19 skips "Subject: " (9 characters) and "=?UTF-8?B?" (10), leaving the bare Base64 up to the
    // closing mark.
    EXPECT_EQ(DecodeBase64(expected.substr(19, expected.find("?=") - 19)), longSubject);
}

TEST_F(EmailComposerTest, Base64Edges)
{
    struct Case
    {
        const char* text;
        const char* encoded;
    };
    // One, two and three bytes need two, one and no padding characters. Each is checked alone and
    // as a message body, right after the blank line that ends the headers.
    for (const Case& c : {Case{"a", "YQ=="}, Case{"ab", "YWI="}, Case{"abc", "YWJj"}})
    {
        EXPECT_EQ(Bytes(EncodeBase64Text(GString(c.text), false)), c.encoded);
        EXPECT_NE(Compose({}, GString(c.text)).find(std::string("\r\n\r\n") + c.encoded + "\r\n"),
                  std::string::npos);
    }
    // The flag asks for the header form, but empty text yields nothing instead of an empty encoded
    // word.
    EXPECT_EQ(Bytes(EncodeBase64Text(GString(""), true)), "");
    EXPECT_EQ(Bytes(EncodeBase64Text(GString::FromUTF8("ł"), true)), "=?UTF-8?B?xYI=?=");

    GBuffer group("ab");
    EncodeBase64Group(group);
    EXPECT_EQ(Bytes(group), "YWI=");
    GBuffer four("abcd");
    EncodeBase64Group(four);
    EXPECT_EQ(Bytes(four), "abcd");

    // A long body stays on one line.
    const std::string body(200, 'z');
    const std::string message = Compose({}, GString(body.c_str()));
    const std::string encoded = Bytes(EncodeBase64Text(GString(body.c_str()), false));
    // 200 bytes make 67 groups, so 268 characters with no break in them. The 2 steps over the
    // final CRLF.
    EXPECT_EQ(message.substr(message.size() - encoded.size() - 2), encoded + "\r\n");
}

TEST_F(EmailComposerTest, AttachmentLines)
{
    // 57 bytes fill a line of 76 characters without padding, so an empty line comes before the
    // closing delimiter.
    const std::string exact = Compose({WriteFile("e57", std::string(57, 'q'))});
    const std::string line = Bytes(EncodeBase64Text(GString(std::string(57, 'q').c_str()), false));
    ASSERT_EQ(line.size(), 76u);
    EXPECT_NE(exact.find("\r\n\r\n" + line + "\r\n\r\n" + kDelimiter + "--\r\n"), std::string::npos);

    // An empty file still gets its part: the three CRLFs end the last header, the header block and
    // an empty content line.
    const std::string empty = Compose({WriteFile("empty", "")});
    EXPECT_NE(empty.find("filename=\"=?UTF-8?B?ZW1wdHk=?=\"\r\n\r\n\r\n" + kDelimiter + "--\r\n"),
              std::string::npos);
}

// Lines of 76 characters but the last; a padded last group ends the text
// even when it fills its line. Only a line completed by full groups (a
// multiple of 57 bytes) is followed by an empty one.
TEST_F(EmailComposerTest, AttachmentBase64LinesBySize)
{
    std::mt19937 random(57);
    // 55 and 56 fill the line with a padded group, 57 with full ones. 1024 and 1025 repeat the
    // padded case after 17 full lines, 969 bytes being 17 times 57.
    for (const size_t size : {0, 1, 2, 3, 54, 55, 56, 57, 1024, 1025})
    {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (char& byte : content)
            byte = static_cast<char>(random());
        const std::string message = Compose({WriteFile("f" + std::to_string(size), content)});
        // Searching from the disposition header passes over the blank lines of the message headers
        // and the text part; 4 skips the CRLF pair itself.
        const size_t start = message.find("\r\n\r\n", message.find("Content-Disposition")) + 4;
        const size_t end = message.rfind("\r\n" + kDelimiter + "--\r\n");
        ASSERT_LE(start, end);
        const std::string text = message.substr(start, end - start);
        std::vector<std::string> lines;
        // Empty text gives no lines at all, while text ending in CRLF gives a last empty one,
        // which the 57 byte case counts on.
        for (size_t at = 0; !text.empty();)
        {
            const size_t lineEnd = text.find("\r\n", at);
            lines.push_back(text.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at));
            if (lineEnd == std::string::npos)
                break;
            at = lineEnd + 2;
        }
        const bool endsWithEmptyLine = size > 0 && size % 57 == 0;
        const size_t encodedLength = (size + 2) / 3 * 4;
        // Rounds up to whole lines. Size 57 has 76 characters, so 1 line plus the empty one is 2;
        // size 56 also has 76 but ends padded, so 1; size 0 gives 0.
        ASSERT_EQ((encodedLength + 75) / 76 + (endsWithEmptyLine ? 1 : 0), lines.size());
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            joined += lines[i];
            if (i + 1 < lines.size())
                EXPECT_EQ(76u, lines[i].size()) << "line " << i;
            else if (endsWithEmptyLine)
                EXPECT_EQ("", lines[i]);
            else
                EXPECT_NE("", lines[i]);
        }
        EXPECT_EQ(encodedLength, joined.size());
        EXPECT_TRUE(DecodeBase64(joined) == content);
    }
}

TEST_F(EmailComposerTest, ContentTypeByExtension)
{
    struct Case
    {
        const char* name;
        bool pdf;
    };
    // Case does not matter, and a name that is only a dot and letters counts as having no
    // extension. The PDF type line carries no name parameter, so the disposition is where the name
    // is checked for both kinds.
    for (const Case& c : {Case{"x.PDF", true}, Case{"x.pdf", true}, Case{"x", false}, Case{"x.bin", false},
                          Case{".pdf", false}})
    {
        const std::string message = Compose({WriteFile(c.name, "1")});
        const std::string name = Bytes(EncodeBase64Text(GString(c.name), true));
        if (c.pdf)
            EXPECT_NE(message.find("Content-Type: application/pdf\r\n"), std::string::npos) << c.name;
        else
            EXPECT_NE(message.find("Content-Type: application/octet-stream; name=\"" + name + "\"\r\n"),
                      std::string::npos)
                << c.name;
        EXPECT_NE(message.find("Content-Disposition: attachment; filename=\"" + name + "\"\r\n"),
                  std::string::npos)
            << c.name;
    }
}

TEST_F(EmailComposerTest, DelimiterCountAndRoundTrip)
{
    auto count = [](const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(Compose({}), "NEXT_PART"), 0);

    std::mt19937 random(7);
    std::string content(3000, '\0');
    for (char& c : content)
        c = static_cast<char>(random());
    const std::string message = Compose({WriteFile("random.bin", content)});
    // One before the text, one before the file, and the closing one, which begins with the same
    // characters.
    EXPECT_EQ(count(message, kDelimiter), 3);
    const size_t start = message.find("\r\n\r\n", message.find("filename=")) + 4;
    // Only the closing delimiter is followed by two dashes, so a search from the start finds it.
    // The slice still has line breaks, which DecodeBase64 has to skip for the comparison to hold.
    const size_t end = message.find(kDelimiter + "--");
    EXPECT_EQ(DecodeBase64(message.substr(start, end - start)), content);
}

TEST_F(EmailComposerTest, RelativePathFailsAfterItsDelimiter)
{
    GBuffer bytes;
    GMemoryOutStream out(bytes);
    try
    {
        // The delimiter goes out before the path is refused, so a caller that catches this is left
        // with a started part in its stream.
        WriteAttachmentPart(out, GPathName("relative/file.bin"));
        FAIL() << "no exception";
    }
    catch (const GException& error)
    {
        EXPECT_EQ(error.GetMessageID(), 40068);
    }
    EXPECT_EQ(Bytes(bytes), kDelimiter + "\r\n");
}

TEST_F(EmailComposerTest, RefusedAddressesWriteNothing)
{
    // Two addresses hold line breaks, which would begin a new header line, and the third a letter
    // outside Latin-1.
    for (const GString& address : {GString("bob@example.com\r\nBcc: eve@example.com"), GString("bob\n@x"),
                                   GString::FromUTF8("bo\xC5\x82@example.com")})
    {
        GBuffer bytes;
        GMemoryOutStream out(bytes);
        GString error;
        GTable<GPathName> none;
        EXPECT_FALSE(ComposeEmailMessage(address, GString(""), GString("a@example.com"), GString(""),
                                         GString("s"), GString("b"), none, error, out));
        EXPECT_EQ(network_test::Utf8(error), "Invalid command argument");
        EXPECT_FALSE(ComposeEmailMessage(GString("a@example.com"), GString(""), address, GString(""),
                                         GString("s"), GString("b"), none, error, out));
        // The refusal has to come before the first byte, so nothing of a refused message reaches
        // the stream.
        EXPECT_EQ(bytes.GetLength(), 0);
        try
        {
            // Called directly, the header writer throws where ComposeEmailMessage returns false
            // with a text.
            WriteEmailHeaders(out, address, GString(""), GString("a@example.com"), GString(""), GString("s"));
            FAIL() << "no exception";
        }
        catch (const GNException& refused)
        {
            EXPECT_EQ(refused.GetMessageID(), 10111030);
        }
        EXPECT_EQ(bytes.GetLength(), 0);
    }
    // Latin-1 characters keep their byte.
    EXPECT_EQ(Bytes(ToLatin1Bytes(GString::FromUTF8("j\xC3\xB6rg@example.com"))), "j\xF6rg@example.com");
}

TEST_F(EmailComposerTest, SplitShape)
{
    // The X shows that the block is appended to what the buffer holds. Its last empty line is the
    // one before the first delimiter, so the block followed by the body file forms the same
    // multipart text that ComposeEmailMessage writes after the subject.
    GBuffer block("X");
    BuildMultipartHeaderBlock(block);
    EXPECT_EQ(Bytes(block),
              "X" +
                  Join({"MIME-Version: 1.0",
                        "Content-Type: multipart/mixed; boundary=\"----=NEXT_PART_QDSFqpterERGdf:sfdzeftrh\"",
                        "Content-Transfer-Encoding: 8bit", "", "This is a multi-part message in MIME format.",
                        ""}));

    const std::string bodyFile = mFolder / "body.txt";
    // Would show up in front of the first delimiter if the file were appended to.
    std::ofstream(bodyFile) << "old content that must go";
    GTable<GPathName> none;
    WriteMultipartBodyFile(GPathName(bodyFile.c_str()), GString("abc"), none);
    std::stringstream read;
    read << std::ifstream(bodyFile, std::ios::binary).rdbuf();
    EXPECT_EQ(read.str(), Join({kDelimiter, "Content-Type: text/plain; charset=\"UTF-8\"",
                                "Content-Transfer-Encoding: base64", "", "YWJj", "", kDelimiter + "--"}));

    GTable<GPathName> one;
    one.Append(GPathName(WriteFile("data.bin", std::string(58, '\0')).c_str()));
    // Replaces the first result; the expected bytes are the multipart message's tail from its
    // first delimiter on, attachment included.
    WriteMultipartBodyFile(GPathName(bodyFile.c_str()), GString("abc"), one);
    std::stringstream again;
    again << std::ifstream(bodyFile, std::ios::binary).rdbuf();
    EXPECT_EQ(again.str(), Join({kDelimiter, "Content-Type: text/plain; charset=\"UTF-8\"",
                                 "Content-Transfer-Encoding: base64", "", "YWJj", "", kDelimiter,
                                 "Content-Type: application/octet-stream; name=\"=?UTF-8?B?ZGF0YS5iaW4=?=\"",
                                 "Content-Transfer-Encoding: base64",
                                 "Content-Disposition: attachment; filename=\"=?UTF-8?B?ZGF0YS5iaW4=?=\"", "",
                                 std::string(76, 'A'), "AA==", kDelimiter + "--"}));
}
} // namespace
