// Reading token endpoint answers, masking the log and parsing the redirect's
// query: the parts of the OAuth 2 client that need no peer.

#include "network/errors/GNException.h"
#include "network/kit/oauth/KitQuery.h"
#include "network/oauth/GNOAuth2LogMask.h"
#include "network/oauth/GNOAuth2Token.h"
#include "network/tests/support/NetworkTestSupport.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

using network_test::Utf8;

namespace
{
// Feeds fixed text to three parsers and compares the results exactly. Token answers go through the
// fixture's Read, which adds a constant clock and default values; FailureOf takes the same path
// and turns the exception into a number that can be compared. Log masking is checked against a
// table of messages and expected outputs, while the query parser runs in a plain test without the
// fixture. The tests hand no state to one another, so their order does not matter.
constexpr int kInvalidOAuthData = 10111221;
// The clock passed to the parser, in microseconds. Because it is fixed, an expected expiry is an
// exact sum and does not depend on when the test runs.
constexpr int64_t kNow = 1700000000LL * 1000000;
constexpr int64_t kSecond = 1000000;

class OAuth2TokenTest : public ::testing::Test
{
protected:
    GNOAuth2Token Read(const std::string& answer, const char* defaultRefresh = "")
    {
        // The length is passed separately, so an empty answer is still a valid call with length 0.
        // The scope "asked" is the fallback that FieldsAndDefaults expects when the answer carries
        // no usable scope.
        return GNOAuth2TokenFromAnswer(answer.data(), static_cast<int>(answer.size()), GString("asked"),
                                       GString(defaultRefresh), kNow);
    }

    // Returns the string ID of the exception, or 0 when Read succeeds, so an answer that is
    // accepted by mistake shows up as a mismatch against the expected ID.
    int FailureOf(const std::string& answer)
    {
        try
        {
            Read(answer);
        }
        catch (const GNException& e)
        {
            return e.GetMessage().GetStringID();
        }
        return 0;
    }

    network_test::NetworkScope mNetwork;
};

struct LifetimeCase
{
    const char* mAnswer;
    int64_t mSeconds;
};

TEST_F(OAuth2TokenTest, LifetimeFollowsTheAnswer)
{
    // Without a usable lifetime the refresh token decides: 3600 s when the answer has one,
    // otherwise 315360000 s, which is 3650 days of 86400 s. Zero counts as a real lifetime and
    // makes the expiry equal to kNow.
    const LifetimeCase cases[] = {
        {R"({"access_token":"a","token_type":"bearer","expires_in":3600})", 3600},
        {R"({"access_token":"a","expires":120})", 120},
        {R"({"access_token":"a","refresh_token":"r"})", 3600},
        {R"({"access_token":"a"})", 315360000},
        // A number in quotes, a negative one or a fraction does not count.
        {R"({"access_token":"a","expires_in":"3600"})", 315360000},
        {R"({"access_token":"a","expires_in":-5,"refresh_token":"r"})", 3600},
        {R"({"access_token":"a","expires_in":1.5})", 315360000},
        {R"({"access_token":"a","expires_in":0})", 0},
    };
    for (const LifetimeCase& c : cases)
    {
        const GNOAuth2Token token = Read(c.mAnswer);
        EXPECT_EQ(kNow + c.mSeconds * kSecond, token.mExpiry) << c.mAnswer;
        EXPECT_EQ("Bearer", Utf8(token.mTokenType)) << c.mAnswer;
    }
}

TEST_F(OAuth2TokenTest, HugeLifetimeIsClampedInsteadOfOverflowing)
{
    // Ten to the nineteenth is already above the int64_t maximum of about 9.22e18, before any
    // conversion to microseconds.
    EXPECT_EQ(std::numeric_limits<int64_t>::max(),
              Read(R"({"access_token":"a","expires_in":10000000000000000000})").mExpiry);
    // This one fits until the last step: 9223372036854 s is 9223372036854000000 microseconds, just
    // 775807 below the maximum, so adding kNow is what overflows.
    EXPECT_EQ(std::numeric_limits<int64_t>::max(),
              Read(R"({"access_token":"a","expires_in":9223372036854})").mExpiry);
}

TEST_F(OAuth2TokenTest, FieldsAndDefaults)
{
    const GNOAuth2Token full = Read(R"({"access_token":"tök","refresh_token":"r2","scope":"s1 s2"})", "sent");
    EXPECT_EQ("tök", Utf8(full.mAccessToken));
    EXPECT_EQ("r2", Utf8(full.mRefreshToken));
    EXPECT_EQ("s1 s2", Utf8(full.mScope));

    // A refresh answer without a refresh token keeps the one sent.
    EXPECT_EQ("sent", Utf8(Read(R"({"access_token":"a"})", "sent").mRefreshToken));
    EXPECT_EQ("", Utf8(Read(R"({"access_token":"a"})").mRefreshToken));
    // A scope of the wrong type falls back to the default, whereas a refresh token of the wrong
    // type fails the whole answer, as AnswersThatAreNoTokenFail shows.
    EXPECT_EQ("asked", Utf8(Read(R"({"access_token":"a","scope":7})").mScope));
    EXPECT_EQ("other", Utf8(Read(R"({"access_token":"a","scopes":"other"})").mScope));
}

TEST_F(OAuth2TokenTest, AuthedUserObjectIsUsedWhenTheTopLevelHasNoToken)
{
    // The lifetime and scope must come from the nested object too, not just the token; otherwise
    // the expiry and the scope would be the defaults.
    const GNOAuth2Token token = Read(
        R"({"ok":true,"authed_user":{"access_token":"u","token_type":"user","expires_in":60,"scope":"chat"}})");
    EXPECT_EQ("u", Utf8(token.mAccessToken));
    EXPECT_EQ(kNow + 60 * kSecond, token.mExpiry);
    EXPECT_EQ("chat", Utf8(token.mScope));
}

TEST_F(OAuth2TokenTest, TokenTypes)
{
    // Case is ignored, and "BEARER xyz" shows that text after the word is tolerated. The token
    // stores the one spelling "Bearer" for all of these.
    for (const char* type : {"bearer", "BEARER xyz", "bot", "USER", "User"})
        EXPECT_EQ("Bearer",
                  Utf8(Read(std::string(R"({"access_token":"a","token_type":")") + type + "\"}").mTokenType))
            << type;
    EXPECT_EQ("Bearer", Utf8(Read(R"({"access_token":"a","token_type":5})").mTokenType));
    EXPECT_EQ(kInvalidOAuthData, FailureOf(R"({"access_token":"a","token_type":"mac"})"));
}

TEST_F(OAuth2TokenTest, AnswersThatAreNoTokenFail)
{
    // Covers broken JSON, empty input, JSON that is not an object, missing or mistyped tokens, and
    // a nested object without a token.
    for (const char* answer : {"[", "", "[]", "\"x\"", R"({"access_token":5})",
                               R"({"error":"invalid_grant"})", R"({"access_token":"a","refresh_token":7})",
                               R"({"authed_user":{"x":1}})", R"({"authed_user":"a"})"})
        EXPECT_EQ(kInvalidOAuthData, FailureOf(answer)) << answer;
}

struct MaskCase
{
    const char* mMessage;
    const char* mMasked;
};

TEST_F(OAuth2TokenTest, LogMasking)
{
    // Key spelling, spacing and separators must survive; just the value is replaced. The escaped
    // quote in the first row must not end the value, or its tail would stay readable. In the
    // grant_type row, "code" inside a value is left alone, while the key code is masked.
    const MaskCase cases[] = {
        {R"({"access_token":"ab\"c"})", R"({"access_token":"<REDACTED>"})"},
        {R"({"Refresh_Token" : "r", "scope":"s"})", R"({"Refresh_Token" : "<REDACTED>", "scope":"s"})"},
        {"client_secret=s&x=1", "client_secret=<REDACTED>&x=1"},
        {"grant_type=authorization_code&code=abc&code_verifier=v&client_id=c",
         "grant_type=authorization_code&code=<REDACTED>&code_verifier=<REDACTED>&client_id=c"},
        {"Authorization: Bearer t", "Authorization: <REDACTED>"},
        {"Set-Cookie: a=b\r\nX: y", "Set-Cookie: <REDACTED>\r\nX: y"},
        {"cookie:a=b", "cookie:<REDACTED>"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(c.mMasked, Utf8(GNMaskOAuth2LogMessage(GBuffer(c.mMessage)))) << c.mMessage;
}

TEST(OAuth2QueryTest, ParsesPairsAndDecodes)
{
    // Covers plus signs, percent escapes in either case, a key without an equals sign, a repeated
    // key and an empty pair between two ampersands.
    const gnkit::QueryPairs pairs =
        gnkit::ParseQuery("error=access_denied&error_description=User+denied%21&a&b=%zz&"
                          "b=second&&c=%4a%4B");
    EXPECT_EQ("access_denied", gnkit::QueryValue(pairs, "error"));
    EXPECT_EQ("User denied!", gnkit::QueryValue(pairs, "error_description"));
    EXPECT_EQ("", gnkit::QueryValue(pairs, "a"));
    EXPECT_EQ("%zz", gnkit::QueryValue(pairs, "b")); // the first value; a bad escape stays
    EXPECT_EQ("JK", gnkit::QueryValue(pairs, "c"));
    // A missing key reads the same as an empty value, so callers cannot tell the two apart through
    // QueryValue.
    EXPECT_EQ("", gnkit::QueryValue(pairs, "missing"));
    EXPECT_TRUE(gnkit::ParseQuery("").empty());
    // An escape cut off by the end of the text stays literal, as the next check also shows with
    // one digit.
    EXPECT_EQ("%", gnkit::QueryValue(gnkit::ParseQuery("x=%"), "x"));
    EXPECT_EQ("%4", gnkit::QueryValue(gnkit::ParseQuery("x=%4"), "x"));
}
} // namespace
