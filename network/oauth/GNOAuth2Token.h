#pragma once

// An OAuth 2 token and its reading from a token endpoint's JSON answer.

#include "foundation/text/GString.h"

#include <cstdint>

struct GNOAuth2Token
{
    GString mAccessToken;
    GString mTokenType;    // always "Bearer"
    int64_t mExpiry = 0;   // microseconds since 1970-01-01 UTC; clamped to the largest value
    GString mRefreshToken; // may be empty
    GString mScope;
};

// The token of the answer, read at now (microseconds since 1970 UTC). The
// object read is the top level, or its "authed_user" object when only that
// holds "access_token". Without "refresh_token" the default is kept;
// without "scope"/"scopes" the requested scope. Throws GNException
// 10111221 for anything that is no such answer.
GNOAuth2Token GNOAuth2TokenFromAnswer(const char* data, int length, const GString& requestedScope,
                                      const GString& defaultRefreshToken, int64_t now);

// Microseconds since 1970-01-01 UTC by the system clock.
int64_t GNOAuth2Now();
