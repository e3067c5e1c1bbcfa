#pragma once

// Reads the server side of an SMTP conversation as it arrives in pieces:
// whole lines, each with its reply code (0 when the line has none) and
// whether it ends the reply. A line longer than kMaxLineLength is cut there,
// so a hostile server cannot grow the reader without bound.

#include <cstddef>
#include <string>
#include <vector>

namespace gnkit
{
struct SmtpReplyLine
{
    int mCode = 0;
    bool mLast = true; // "250 ok" ends a reply; "250-ok" continues it
    std::string mText; // without the line end
};

class KitSmtpReply
{
public:
    static constexpr size_t kMaxLineLength = 2048;

    // Appends the bytes; returns the lines they completed.
    std::vector<SmtpReplyLine> Feed(const char* data, size_t length);
    // The line still waiting for its end, as a complete line (empty text
    // when none).
    std::vector<SmtpReplyLine> Flush();
    static SmtpReplyLine ParseLine(const std::string& text);

private:
    std::string mPending;
};
} // namespace gnkit
