/*
 * Turns the bytes of a token endpoint's answer into a GNOAuth2Token. The JSON is parsed, the
 * object holding the access token is chosen, and the fields are then taken from it or given their
 * defaults; the first thing that does not fit ends the reading with the same exception. The caller
 * supplies the clock value, so the result depends on the arguments alone.
 */
#include "network/oauth/GNOAuth2Token.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"

#include "network/errors/GNException.h"
#include "network/oauth/GNOAuth2Messages.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>
#include <string>
#include <strings.h>

namespace
{
using Json = nlohmann::json;

constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kLifetimeWithRefresh = 3600;
constexpr int64_t kLifetimeWithoutRefresh = 315360000; // 3650 days
constexpr size_t kBearerPrefixLength = 6;

// A JSON integer that is not negative; numbers in quotes or with a fraction do not count.
bool NonNegativeInteger(const Json& object, const char* name, uint64_t& out)
{
    const auto found = object.find(name);
    if (found == object.end())
        return false;
    if (found->is_number_unsigned())
    {
        out = found->get<uint64_t>();
        return true;
    }
    // The parser stores 3600 as unsigned and takes the branch above; -5 is signed, fails here and
    // counts as absent.
    if (found->is_number_integer() && found->get<int64_t>() >= 0)
    {
        out = static_cast<uint64_t>(found->get<int64_t>());
        return true;
    }
    return false;
}

bool IsBearer(const std::string& type)
{
    // Only the first six characters matter for Bearer, so "bearerToken" passes, while bot and user
    // must match whole.
    return (type.size() >= kBearerPrefixLength &&
            strncasecmp(type.c_str(), "Bearer", kBearerPrefixLength) == 0) ||
           strcasecmp(type.c_str(), "bot") == 0 || strcasecmp(type.c_str(), "user") == 0;
}

int64_t ExpiryAfter(uint64_t lifetimeSeconds, int64_t now)
{
    // A huge lifetime means "practically never": the largest time, not an overflow.
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    // A negative now would overflow the subtraction below; 0 in its place gives a tighter limit
    // that still holds. For now 5000000 and lifetime 3600 the result is 3605000000.
    const int64_t start = now > 0 ? now : 0;
    if (lifetimeSeconds > static_cast<uint64_t>((kLargest - start) / kMicrosecondsPerSecond))
        return kLargest;
    return static_cast<int64_t>(lifetimeSeconds) * kMicrosecondsPerSecond + now;
}

// Returns a reference into the answer, which must outlive it. A top-level token wins even when
// authed_user has one too.
const Json& SelectTokenObject(const Json& answer)
{
    if (!answer.is_object())
        throw GNException(kGNMsgInvalidOAuthData);
    if (answer.contains("access_token"))
        return answer;
    const auto user = answer.find("authed_user");
    if (user != answer.end() && user->is_object() && user->contains("access_token"))
        return *user;
    throw GNException(kGNMsgInvalidOAuthData);
}
} // namespace

GNOAuth2Token GNOAuth2TokenFromAnswer(const char* data, int length, const GString& requestedScope,
                                      const GString& defaultRefreshToken, int64_t now)
{
    Json answer;
    try
    {
        answer = Json::parse(data, data + (data != nullptr && length > 0 ? length : 0));
    }
    catch (const Json::exception&)
    {
        throw GNException(kGNMsgInvalidOAuthData);
    }
    const Json& object = SelectTokenObject(answer);
    const Json& accessToken = object.at("access_token");
    if (!accessToken.is_string())
        throw GNException(kGNMsgInvalidOAuthData);

    GNOAuth2Token token;
    token.mAccessToken = ToGString(accessToken.get<std::string>(), GUTF8Encoding::GetInstance());
    const auto type = object.find("token_type");
    // A missing or non-string type passes as Bearer; only a string naming another scheme is
    // refused.
    if (type != object.end() && type->is_string() && !IsBearer(type->get<std::string>()))
        throw GNException(kGNMsgInvalidOAuthData);
    token.mTokenType = GString("Bearer");

    const auto refresh = object.find("refresh_token");
    if (refresh != object.end() && !refresh->is_string())
        throw GNException(kGNMsgInvalidOAuthData);
    uint64_t lifetime = 0;
    // A value such as "3600" in quotes counts as absent. When neither name gives a number, the
    // default is an hour if a refresh token came along, else 3650 days.
    if (!NonNegativeInteger(object, "expires_in", lifetime) &&
        !NonNegativeInteger(object, "expires", lifetime))
        lifetime = refresh != object.end() ? kLifetimeWithRefresh : kLifetimeWithoutRefresh;
    token.mExpiry = ExpiryAfter(lifetime, now);
    token.mRefreshToken = refresh != object.end()
                              ? ToGString(refresh->get<std::string>(), GUTF8Encoding::GetInstance())
                              : defaultRefreshToken;

    const auto scope = object.find("scope");
    const auto scopes = object.find("scopes");
    // A scope that is not a string, such as an array, falls through to the next choice.
    if (scope != object.end() && scope->is_string())
        token.mScope = ToGString(scope->get<std::string>(), GUTF8Encoding::GetInstance());
    else if (scopes != object.end() && scopes->is_string())
        token.mScope = ToGString(scopes->get<std::string>(), GUTF8Encoding::GetInstance());
    else
        token.mScope = requestedScope;
    return token;
}

int64_t GNOAuth2Now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
