// Feeds arbitrary server bytes to the kit's SMTP reply reader, cut into
// pieces at places the input chooses, as a hostile server may send them.
// Lines never hold a line feed, never grow past the bound, carry the code
// their text shows, and do not depend on how the bytes were cut. Client
// lines after AUTH never reach the trail unmasked.

#include "network/kit/mail/KitHTMLMailer.h"
#include "network/kit/mail/KitSmtpReply.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using gnkit::KitHTMLMailer;
using gnkit::KitSmtpReply;
using gnkit::SmtpReplyLine;

namespace
{
std::vector<SmtpReplyLine> ReadAll(const uint8_t* data, size_t size, size_t step)
{
    KitSmtpReply reader;
    std::vector<SmtpReplyLine> lines;
    for (size_t at = 0; at < size; at += step)
    {
        const size_t count = size - at < step ? size - at : step;
        for (SmtpReplyLine& line : reader.Feed(reinterpret_cast<const char*>(data) + at, count))
            lines.push_back(std::move(line));
    }
    for (SmtpReplyLine& line : reader.Flush())
        lines.push_back(std::move(line));
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = 1 + data[0] % 17;
    const std::vector<SmtpReplyLine> whole = ReadAll(data + 1, size - 1, size);
    const std::vector<SmtpReplyLine> pieces = ReadAll(data + 1, size - 1, step);
    if (whole.size() != pieces.size())
        std::abort();
    bool inSasl = false;
    for (size_t i = 0; i < whole.size(); ++i)
    {
        const SmtpReplyLine& line = whole[i];
        if (line.mText != pieces[i].mText || line.mCode != pieces[i].mCode || line.mLast != pieces[i].mLast)
            std::abort();
        if (line.mText.find('\n') != std::string::npos || line.mText.size() > KitSmtpReply::kMaxLineLength)
            std::abort();
        if (line.mCode != 0 && line.mCode != std::atoi(line.mText.substr(0, 3).c_str()))
            std::abort();
        const SmtpReplyLine parsed = KitSmtpReply::ParseLine(line.mText);
        if (parsed.mCode != line.mCode || parsed.mLast != line.mLast)
            std::abort();
        // The same text taken as a client line.
        const bool wasInSasl = inSasl;
        const std::string masked = KitHTMLMailer::MaskClientLine(line.mText, inSasl);
        if (wasInSasl && masked != "****")
            std::abort();
        // An AUTH line keeps its mechanism and nothing after it.
        const size_t mechanismEnd = line.mText.find(' ', 5);
        if (inSasl && !wasInSasl && mechanismEnd != std::string::npos &&
            masked != line.mText.substr(0, mechanismEnd) + " ****")
            std::abort();
    }
    return 0;
}
