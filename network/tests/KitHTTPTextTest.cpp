// The kit's HTTP text rules: header lines, status codes, URL escaping and
// the removal of credentials from texts.

#include "network/kit/http/KitHTTPText.h"

#include <gtest/gtest.h>

using namespace gnkit;

TEST(KitHTTPTextTest, HeaderLines)
{
    struct Case
    {
        const char* mLine;
        bool mSplit;
        const char* mName;
        const char* mValue;
    } cases[] = {
        {"Content-Length: 10\r\n", true, "Content-Length", "10"},
        {"X-Empty:", true, "X-Empty", ""},
        {"X-Spaces :  a b  \r\n", true, "X-Spaces", "a b"},
        {"Location: http://h/x?a=b:c", true, "Location", "http://h/x?a=b:c"},
        {"no colon here", false, "", ""},
        {": no name", false, "", ""},
        {" Folded: value", false, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mLine);
        KitHeaderLine header;
        ASSERT_EQ(c.mSplit, SplitHeaderLine(c.mLine, header));
        if (c.mSplit)
        {
            EXPECT_EQ(c.mName, header.mName);
            EXPECT_EQ(c.mValue, header.mValue);
        }
    }
}

TEST(KitHTTPTextTest, StatusCodes)
{
    EXPECT_EQ(200, StatusLineCode("HTTP/1.1 200 OK"));
    EXPECT_EQ(404, StatusLineCode("HTTP/1.0 404"));
    EXPECT_EQ(0, StatusLineCode("HTTP/1.1 2000 Odd"));
    EXPECT_EQ(0, StatusLineCode("HTTP/1.1 20"));
    EXPECT_EQ(0, StatusLineCode("ICY 200 OK"));
    EXPECT_EQ(0, StatusLineCode("HTTP/1.1 002 Low"));
}

TEST(KitHTTPTextTest, EncodeURLEscapesOnlyWhatItMust)
{
    EXPECT_EQ("http://h/a%20b?q=%C3%A9&x=1", EncodeURL("http://h/a b?q=\xC3\xA9&x=1"));
    EXPECT_EQ("http://h/already%20escaped", EncodeURL("http://h/already%20escaped"));
    EXPECT_EQ("http://h/100%25", EncodeURL("http://h/100%"));
    EXPECT_EQ("http://h/%25zz", EncodeURL("http://h/%zz"));
}

TEST(KitHTTPTextTest, CredentialsNeverStayInTexts)
{
    EXPECT_EQ("Could not reach http://host:8/p",
              WithoutURLCredentials("Could not reach http://user:pw@host:8/p"));
    EXPECT_EQ("a https://h/ and http://h2/x", WithoutURLCredentials("a https://u@h/ and http://u:p@h2/x"));
    EXPECT_EQ("no url here", WithoutURLCredentials("no url here"));
    EXPECT_EQ("http://h/path@x", WithoutURLCredentials("http://h/path@x"));
}
