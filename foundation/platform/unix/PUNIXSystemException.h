#pragma once

#include <string>

#include "foundation/errors/GCustomException.h"

// Raised when a POSIX call fails: message 40074 "A UNIX System Error has
// occurred" with the system's description of the error number as its text.
class PUNIXSystemException : public GCustomException
{
public:
    explicit PUNIXSystemException(int errorNumber);
    PUNIXSystemException(const PUNIXSystemException&) = default;
    PUNIXSystemException& operator=(const PUNIXSystemException&) = default;
    ~PUNIXSystemException() override;

    int GetErrorNumber() const { return mErrorNumber; }

    // The system's description of an error number (UTF-8), empty when the
    // system has none for it.
    static std::string GetErrorText(int errorNumber);

private:
    int mErrorNumber;
};
