// The kit's multipart decoder over bodies in memory.

#include "network/kit/GNKit.h"
#include "network/kit/mime/KitMultipart.h"

#include <string>

#include <gtest/gtest.h>

using namespace gnkit;

namespace
{
std::string Part(const std::string& headers, const std::string& content)
{
    return "--XyZ\r\n" + headers + "\r\n\r\n" + content + "\r\n";
}

int Split(const std::string& body, std::vector<KitMultipartPart>& parts)
{
    return SplitMultipart(body, "XyZ", parts);
}

std::string Content(const std::string& body, const KitMultipartPart& part)
{
    return body.substr(part.mContentOffset, part.mContentLength);
}
} // namespace

TEST(KitMultipartTest, FormPartsWithTheirHeaders)
{
    const std::string body =
        "preamble\r\n" + Part("Content-Disposition: form-data; name=\"a\"", "1") +
        Part("Content-Disposition: form-data; name=\"f\"; filename=\"x \\\"y\\\".txt\"\r\n"
             "Content-Type: text/plain; charset=utf-8",
             "line1\r\nline2") +
        "--XyZ--\r\nepilogue";
    std::vector<KitMultipartPart> parts;
    ASSERT_EQ(0, Split(body, parts));
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ("a", parts[0].mName);
    EXPECT_EQ("1", Content(body, parts[0]));
    EXPECT_EQ("form-data", parts[0].mDisposition);
    EXPECT_EQ("f", parts[1].mName);
    EXPECT_EQ("x \"y\".txt", parts[1].mFileName);
    EXPECT_EQ("text/plain", parts[1].mContentType);
    EXPECT_EQ("utf-8", parts[1].mCharset);
    EXPECT_EQ("line1\r\nline2", Content(body, parts[1]));
    EXPECT_NE(std::string::npos, parts[1].mHeaderBlock.find("Content-Type: text/plain"));
}

TEST(KitMultipartTest, EmptyBodiesAndMissingBoundaries)
{
    std::vector<KitMultipartPart> parts;
    EXPECT_EQ(0, Split("--XyZ--\r\n", parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(GNKitMIME::kErrorNoBoundary, Split("no delimiter at all", parts));
    EXPECT_EQ(GNKitMIME::kErrorNoBoundary, SplitMultipart("--XyZ--", "", parts));
    // A content that only looks like a delimiter mid-line stays content.
    const std::string body = Part("Content-Disposition: form-data; name=\"a\"", "x--XyZ y") + "--XyZ--";
    ASSERT_EQ(0, Split(body, parts));
    ASSERT_EQ(1u, parts.size());
    EXPECT_EQ("x--XyZ y", Content(body, parts[0]));
}

TEST(KitMultipartTest, LimitsOnPartsAndHeaders)
{
    std::string many;
    for (int i = 0; i <= GNKitMIME::kMaxParts; ++i)
        many += Part("Content-Disposition: form-data; name=\"p\"", "v");
    std::vector<KitMultipartPart> parts;
    EXPECT_EQ(GNKitMIME::kErrorTooManyParts, Split(many + "--XyZ--", parts));

    const std::string bigHeader = "X-Big: " + std::string(GNKitMIME::kMaxPartHeaderBytes, 'h');
    EXPECT_EQ(GNKitMIME::kErrorHeadersTooLarge, Split(Part(bigHeader, "v") + "--XyZ--", parts));
}

TEST(KitMultipartTest, BoundaryAndParameters)
{
    std::vector<KitHeaderLine> headers = {{"Content-Type", "multipart/form-data; boundary=\"a b\""}};
    EXPECT_EQ("a b", FindBoundary(headers));
    headers = {{"content-type", "Multipart/Mixed; charset=x; BOUNDARY=abc"}};
    EXPECT_EQ("abc", FindBoundary(headers));
    headers = {{"Content-Type", "text/plain; boundary=abc"}};
    EXPECT_EQ("", FindBoundary(headers));
    EXPECT_EQ("", HeaderParameter("form-data; name=", "filename"));
}

TEST(KitMultipartTest, TransferEncodings)
{
    EXPECT_EQ("hello world", DecodeTransferEncoding("aGVsbG8g\r\nd29ybGQ=", "base64"));
    EXPECT_EQ("a=b\xE9", DecodeTransferEncoding("a=3Db=E9", "quoted-printable"));
    EXPECT_EQ("ab", DecodeTransferEncoding("a=\r\nb", "Quoted-Printable"));
    EXPECT_EQ("raw=3D", DecodeTransferEncoding("raw=3D", "8bit"));
}

namespace
{
struct SplitCase
{
    const char* name;
    std::string boundary;
    std::string body;
    int result;
    std::vector<std::string> contents; // byte-exact, in order
};

std::string FileOf(size_t size, const std::string& inside, size_t at)
{
    std::string content(size, 'f');
    content.replace(at, inside.size(), inside);
    return content;
}

const std::string kLong70(70, 'b');
const std::string kFile = FileOf(5000, "a\n--XyZ\r\nContent-Type: text/plain\r\n\r\nnot a part", 2000);
const std::string kFileCR = FileOf(5000, "\r\n--XyZX\r\n", 2000);

std::vector<SplitCase> SplitCases()
{
    const std::string file = "Content-Disposition: form-data; name=\"f\"; filename=\"a.bin\"";
    const std::string field = "Content-Disposition: form-data; name=\"t\"";
    return {
        {"bare LF before the boundary text is content", "XyZ", Part(file, kFile) + "--XyZ--\r\n", 0, {kFile}},
        {"boundary followed by more text is content", "XyZ", Part(file, kFileCR) + "--XyZ--", 0, {kFileCR}},
        {"boundary text opening the content",
         "XyZ",
         Part(field, "--XyZ and then some") + Part(field, "--XyZX\r\n") + "--XyZ--",
         0,
         {"--XyZ and then some", "--XyZX\r\n"}},
        {"boundary of 70 characters",
         kLong70,
         "--" + kLong70 + "\r\n\r\none\r\n--" + kLong70 + " \t\r\n\r\ntwo\r\n--" + kLong70 + "--",
         0,
         {"one", "two"}},
        {"empty parts", "XyZ", Part(field, "") + "--XyZ\r\n\r\n\r\n--XyZ--\r\n", 0, {"", ""}},
        {"bare LF throughout", "XyZ", "--XyZ\nX: 1\n\none\n--XyZ\n\ntwo\n\n--XyZ--\n", 0, {"one", "two\n"}},
        {"bare LF with a CR LF inside refused",
         "XyZ",
         "--XyZ\n\non\r\ne\n--XyZ--\n",
         GNKitMIME::kErrorNoBoundary,
         {}},
        {"cut inside a part",
         "XyZ",
         Part(field, "whole") + "--XyZ\r\n\r\nhalf of it",
         GNKitMIME::kErrorNoClosingDelimiter,
         {"whole"}},
        {"cut after a delimiter",
         "XyZ",
         Part(field, "whole") + "--XyZ\r\n",
         GNKitMIME::kErrorNoClosingDelimiter,
         {"whole"}},
        {"cut inside the closing dashes",
         "XyZ",
         Part(field, "whole") + Part(field, "last") + "--XyZ-",
         GNKitMIME::kErrorNoClosingDelimiter,
         {"whole"}},
        {"cut after the opening delimiter only", "XyZ", "--XyZ\r\n", GNKitMIME::kErrorNoClosingDelimiter, {}},
    };
}
} // namespace

TEST(KitMultipartTest, DelimitersOnlyEndPartsWhereTheyAreWhole)
{
    for (const SplitCase& c : SplitCases())
    {
        SCOPED_TRACE(c.name);
        std::vector<KitMultipartPart> parts;
        EXPECT_EQ(c.result, SplitMultipart(c.body, c.boundary, parts));
        ASSERT_EQ(c.contents.size(), parts.size());
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const std::string content = Content(c.body, parts[i]);
            EXPECT_TRUE(content == c.contents[i]) << "part " << i << " holds " << content.size() << " bytes";
        }
    }
}

TEST(KitMultipartTest, BoundaryLengthLimit)
{
    std::vector<KitHeaderLine> headers = {{"Content-Type", "multipart/form-data; boundary=" + kLong70}};
    EXPECT_EQ(kLong70, FindBoundary(headers));
    headers = {{"Content-Type", "multipart/form-data; boundary=" + kLong70 + "b"}};
    EXPECT_EQ("", FindBoundary(headers));
}
