// The HTTP client's status-line scan, error check and transfer rules.

#include "network/errors/GNException.h"
#include "network/http/GNHTTPStatus.h"
#include "network/http/GNHTTPTransferRules.h"
#include "support/NetworkTestSupport.h"

#include <clocale>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace
{
// One status line and what the scan should make of it. Version, code and reason are compared only
// when mParsed is true.
struct StatusCase
{
    const char* mLine;
    bool mParsed;
    const char* mVersion;
    int mCode;
    const char* mReason; // null: no reason read
};

// The cases mark the limits of the scan: codes 99 and 600 are refused, as are version 0.9 and any
// prefix other than HTTP. A reason ends before "*", so "OK*x" gives "OK". The 1e22 version is
// written out in full, 30 characters long.
const StatusCase kStatusCases[] = {
    {"HTTP/1.1 404 Not Found", true, "1.100000", 404, "Not Found"},
    {"HTTP/1.0 200", true, "1.000000", 200, nullptr},
    {"HTTP/1.1 200 OK*x", true, "1.100000", 200, "OK"},
    {"HTTP/2 500 Internal Server Error", true, "2.000000", 500, "Internal Server Error"},
    {"HTTP/0.9 200 OK", false, "", 0, nullptr},
    {"HTTP/1.1 600 Odd", false, "", 0, nullptr},
    {"HTTP/1.1 99 Low", false, "", 0, nullptr},
    {"HTTP/1.1", false, "", 0, nullptr},
    {"", false, "", 0, nullptr},
    {"HTTP/x 200 OK", false, "", 0, nullptr},
    {"FTP/1.1 200 OK", false, "", 0, nullptr},
    {"HTTP/1.1 99999999999999999999 Big", false, "", 0, nullptr},
    {"HTTP/1e22 200 Big", true, "10000000000000000000000.000000", 200, "Big"},
};

void ExpectStatusCases()
{
    for (const StatusCase& c : kStatusCases)
    {
        SCOPED_TRACE(c.mLine);
        GNHTTPStatusLine status;
        // Seeded so that a line without a reason, such as "HTTP/1.0 200", can be seen to leave the
        // old text in place.
        status.mReason = "unchanged";
        // A fatal check leaves only this function. The remaining cases are skipped, but the
        // calling test goes on and can still restore the locale.
        ASSERT_EQ(c.mParsed, GNParseHTTPStatusLine(c.mLine, status));
        if (!c.mParsed)
            continue;
        EXPECT_EQ(c.mVersion, status.mVersion);
        EXPECT_EQ(c.mCode, status.mCode);
        EXPECT_EQ(c.mReason != nullptr, status.mHasReason);
        EXPECT_EQ(c.mReason != nullptr ? c.mReason : "unchanged", status.mReason);
    }
}

// Returns the message ID for a code, or 0 when the code counts as no error and nothing is thrown.
int ThrownID(int code, bool aborted, std::string* argument = nullptr)
{
    try
    {
        GNThrowHTTPError(code, aborted);
    }
    catch (const GNException& e)
    {
        if (argument != nullptr && e.GetArguments().GetCount() > 0)
            *argument = network_test::Utf8(e.GetArguments()[0]);
        return e.GetMessageID();
    }
    return 0;
}
} // namespace

TEST(GNHTTPStatusTest, StatusLines)
{
    ExpectStatusCases();
}

TEST(GNHTTPStatusTest, StatusLinesIgnoreACommaLocale)
{
    // The version keeps its point under a locale whose decimal mark is a comma.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    const char* installed = nullptr;
    for (const char* name : locales)
    {
        // A locale that isn't installed gives null and changes nothing. The first one found is
        // active from this call on, so the search stops there.
        if (std::setlocale(LC_ALL, name) != nullptr)
        {
            installed = name;
            break;
        }
    }
    if (installed == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    ExpectStatusCases();
    // The locale applies to the whole process, so it goes back to "C" for later tests.
    std::setlocale(LC_ALL, "C");
}

TEST(GNHTTPStatusTest, ErrorCodeFromResultOrText)
{
    // A result other than 0 wins over the text: 151 with "[10061]" stays 151. Otherwise the number
    // in brackets counts, unless the text says that the operation would block, which gives 135. A
    // missing bracket or a non-number gives 0, and numbers too large for an int stop at its
    // limits.
    struct Case
    {
        int mResult;
        const char* mText;
        int mCode;
    } cases[] = {
        {0, "", 0},
        {0, "Connection failed [10061]", 10061},
        {0, "failed [0]", 0},
        {0, "failed [abc]", 0},
        {0, "failed [ -5] more", -5},
        {0, "failed [10061", 0},
        {0, "Operation would block [10061]", 135},
        {0, "[99999999999999999999]", 2147483647},
        {0, "[-99999999999999999999]", -2147483647 - 1},
        {151, "[10061]", 151},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        EXPECT_EQ(c.mCode, GNHTTPErrorCode(c.mResult, c.mText));
    }
}

TEST(GNHTTPStatusTest, CodesBecomeMessages)
{
    network_test::NetworkScope scope; // the argument texts need the foundation's encodings
    EXPECT_EQ(0, ThrownID(0, false));
    EXPECT_EQ(10111088, ThrownID(GNHTTPErrorCode(0, "x [10061] y"), false));
    EXPECT_EQ(10111062, ThrownID(GNHTTPErrorCode(0, "Operation would block"), false));
    // The abort flag outranks the code: 301 means canceled when it is set and timed out when it
    // isn't.
    EXPECT_EQ(10111016, ThrownID(301, true));
    EXPECT_EQ(10111010, ThrownID(301, false));
    // The 100xx codes tested here lie a fixed 10101027 below their message IDs: 10036 gives
    // 10111063 and 10071 gives 10111098. The 110xx codes use another distance, 10100100.
    EXPECT_EQ(10111063, ThrownID(10036, false));
    EXPECT_EQ(10111098, ThrownID(10071, false));
    EXPECT_EQ(10111122, ThrownID(1119, false));
    EXPECT_EQ(10111122, ThrownID(107, false));
    EXPECT_EQ(10111145, ThrownID(151, false));
    EXPECT_EQ(10111101, ThrownID(11001, false));
    EXPECT_EQ(10111104, ThrownID(11004, false));
    std::string argument;
    // A code without a message of its own gets a general one, and the number goes along as its
    // argument so that it isn't lost.
    EXPECT_EQ(10111001, ThrownID(999, false, &argument));
    EXPECT_EQ("999", argument);
}

TEST(GNHTTPStatusTest, ProgressValues)
{
    // The value is the start plus the given percentage of the range: 50 percent of 1000 from 0 is
    // 500, and 50 percent of 100 from 100 is 150.
    EXPECT_EQ(500, GNHTTPProgressValue(0, 1000, 50));
    EXPECT_EQ(150, GNHTTPProgressValue(100, 100, 50));
    // Multiplying this range by 50 before dividing by 100 would overflow 64 bits. The result must
    // still be exact, half of the maximum rounded down.
    EXPECT_EQ(4611686018427387903, GNHTTPProgressValue(0, INT64_MAX, 50));
    EXPECT_EQ(INT64_MAX, GNHTTPProgressValue(0, INT64_MAX, 100));
    EXPECT_EQ(30, GNHTTPProgressValue(30, 20, 0));
}

TEST(GNHTTPStatusTest, ResponseBufferCap)
{
    GBuffer buffer;
    const std::string piece(100, 'a');
    // A cap of 0 means no limit, so all 100 bytes go in.
    GNHTTPAppendCapped(buffer, 0, piece.data(), 100);
    EXPECT_EQ(100, buffer.GetLength());
    // The cap applies to the total length, not to the piece: 100 bytes are there already, so only
    // 50 of the next 100 fit under 150. Once the buffer is full, further pieces are dropped
    // without an error.
    GNHTTPAppendCapped(buffer, 150, piece.data(), 100);
    EXPECT_EQ(150, buffer.GetLength());
    GNHTTPAppendCapped(buffer, 150, piece.data(), 100);
    EXPECT_EQ(150, buffer.GetLength());
}
