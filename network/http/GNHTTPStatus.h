#pragma once

// The HTTP client's reading of the kit's answers: the status line, and the
// error check that turns a kit result (or a result 0 with an error text) into
// the network message to throw. Both are independent of the process locale.

#include <string>
#include <string_view>

struct GNHTTPStatusLine
{
    std::string mVersion; // "%f" form: 1.1 gives "1.100000"
    int mCode = 0;
    std::string mReason;
    bool mHasReason = false;
};

// "HTTP/", a decimal version, a code, the reason up to the first "*".
// True for a version of at least 1.0 and a code from 100 to 599.
bool GNParseHTTPStatusLine(std::string_view line, GNHTTPStatusLine& out);

// The kit code a request result stands for: r itself when not 0; else 135
// for "Operation would block" in the text, else the number in the first
// square brackets (64-bit, clamped to int); 0 = no error.
int GNHTTPErrorCode(int result, std::string_view lastError);

// Throws the GNException of a kit code (nothing for 0). Code 301 is a
// cancellation when the request was aborted, else a time-out.
void GNThrowHTTPError(int code, bool aborted);

// The message ID of a code; kGNMsgInternalNetworkError (with the code as argument) for codes
// without one.
int GNHTTPMessageID(int code, bool aborted);
