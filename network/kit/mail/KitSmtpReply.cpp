/*
 * Turns raw server bytes into parsed reply lines: Feed gathers bytes in mPending until a line
 * feed, and ParseLine reads the code. A line split over several calls is joined there, and Flush
 * gives up an unfinished one.
 */
#include "network/kit/mail/KitSmtpReply.h"

namespace gnkit
{
namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

SmtpReplyLine KitSmtpReply::ParseLine(const std::string& text)
{
    SmtpReplyLine line;
    line.mText = text;
    // The fourth character decides: "250-ok" gives 2*100 + 5*10 + 0 = 250 and is not last, "250"
    // alone is last, and "2500" has no code, so it keeps the defaults.
    if (text.size() >= 3 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
        (text.size() == 3 || text[3] == ' ' || text[3] == '-'))
    {
        line.mCode = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
        line.mLast = text.size() == 3 || text[3] == ' ';
    }
    return line;
}

std::vector<SmtpReplyLine> KitSmtpReply::Feed(const char* data, size_t length)
{
    std::vector<SmtpReplyLine> lines;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = data[i];
        if (c == '\n')
        {
            if (!mPending.empty() && mPending.back() == '\r')
                mPending.pop_back();
            lines.push_back(ParseLine(mPending));
            mPending.clear();
        }
        else if (mPending.size() < kMaxLineLength)
        {
            mPending += c;
        }
        else
        {
        }
    }
    return lines;
}

std::vector<SmtpReplyLine> KitSmtpReply::Flush()
{
    std::vector<SmtpReplyLine> lines;
    if (!mPending.empty())
        lines.push_back(ParseLine(mPending));
    mPending.clear();
    return lines;
}
} // namespace gnkit
