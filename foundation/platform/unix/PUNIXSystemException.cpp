#include "foundation/platform/unix/PUNIXSystemException.h"

#include <cerrno>
#include <cstring>

#include "foundation/errors/GMessageID.h"

// The XSI form reports an unknown number as a failure instead of formatting
// "Unknown error N", so that such a number leaves the text empty.
extern "C" int __xpg_strerror_r(int errorNumber, char* buffer, size_t size);

std::string PUNIXSystemException::GetErrorText(int errorNumber)
{
    char buffer[512];
    buffer[0] = 0;
    const int saved = errno;
    errno = 0;
    const int result = __xpg_strerror_r(errorNumber, buffer, sizeof buffer);
    const bool failed = result != 0 || errno != 0;
    errno = saved;
    if (failed)
        return std::string();
    return std::string(buffer);
}

PUNIXSystemException::PUNIXSystemException(int errorNumber)
    : GCustomException(GMessageID::kUNIXSystemError, GetErrorText(errorNumber)), mErrorNumber(errorNumber)
{
}

PUNIXSystemException::~PUNIXSystemException() = default;
