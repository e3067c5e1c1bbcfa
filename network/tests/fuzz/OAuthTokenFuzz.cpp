// Reads arbitrary bytes as a token endpoint's answer: each gives a token
// record or GNException 10111221, nothing else, and a token's expiry never
// lies before the time of reading.

#include "foundation/core/GBasicFramework.h"
#include "network/errors/GNException.h"
#include "network/oauth/GNOAuth2Token.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    constexpr int64_t kNow = 1700000000LL * 1000000;
    try
    {
        const GNOAuth2Token token =
            GNOAuth2TokenFromAnswer(reinterpret_cast<const char*>(data), static_cast<int>(size),
                                    GString("scope"), GString("refresh"), kNow);
        if (token.mExpiry < kNow)
            std::abort();
    }
    catch (const GNException& e)
    {
        if (e.GetMessage().GetStringID() != 10111221)
            std::abort();
    }
    return 0;
}
