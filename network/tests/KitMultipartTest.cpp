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
