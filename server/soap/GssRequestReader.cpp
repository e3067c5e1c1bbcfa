/*
 * Gathers one HTTP request from whatever pieces the socket delivers and decides after each piece
 * whether it is whole. Append adds the bytes and runs Check, which reads the head once and then
 * measures the body by its chunks or by Content-Length. Progress is kept in offsets into the
 * single byte buffer, so a later call resumes where the last one stopped. Any state but
 * kIncomplete is final.
 */
#include "server/soap/GssRequestReader.h"

#include <cctype>
#include <cstdint>

namespace
{
// A chunk-size line or one header line longer than this is no HTTP.
constexpr size_t kMaxLineBytes = 8192;

// Only the text is folded to lower case, so the name must be given in lower case. Both must end
// together: "Content-Length" matches "content-length", while "content" or "content-lengths" does
// not.
bool EqualsNoCase(const std::string& text, size_t start, size_t length, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (i >= length || std::tolower(static_cast<unsigned char>(text[start + i])) != name[i])
            return false;
    return i == length;
}

// Lines are split at LF alone, so the CR of a CR LF ending is still on the value and is removed
// here.
std::string Trimmed(const std::string& text, size_t start, size_t end)
{
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(start, end - start);
}

bool ContainsNoCase(const std::string& text, const char* word)
{
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}
} // namespace

GssRequestReader::GssRequestReader(size_t maxBytes) : mMaxBytes(maxBytes) {}

GssRequestReader::State GssRequestReader::Append(const char* data, size_t length)
{
    if (mState != State::kIncomplete)
        return mState;
    // The buffer never grows past mMaxBytes here, so the subtraction cannot wrap, whereas adding
    // length to the size could.
    if (length > mMaxBytes - mBytes.size())
        return mState = State::kTooLarge;
    mBytes.append(data, length);
    return mState = Check();
}

GssRequestReader::State GssRequestReader::Check()
{
    // Offset 0 can stand for an unread head because the shortest accepted one, two LFs, already
    // puts the body at 2.
    if (mBodyStart == 0)
    {
        const State head = CheckHead();
        if (head != State::kComplete)
            return head;
    }
    if (mChunked)
        return CheckChunks();
    if (mBytes.size() - mBodyStart < mContentLength)
        return State::kIncomplete;
    // Bytes beyond the announced length are cut off, so the request ends exactly with its body.
    mBytes.resize(mBodyStart + mContentLength);
    mBodyPieces.assign(1, {mBodyStart, mContentLength});
    return State::kComplete;
}

GssRequestReader::State GssRequestReader::CheckHead()
{
    // The head ends at an empty line (CR LF CR LF, or LF LF as lenient
    // readers accept it).
    size_t end = std::string::npos;
    size_t body = 0;
    for (size_t i = mHeadScan; i < mBytes.size(); ++i)
    {
        if (mBytes[i] != '\n')
            continue;
        if (i >= 1 && mBytes[i - 1] == '\n')
        {
            end = i - 1;
            body = i + 1;
            break;
        }
        if (i >= 2 && mBytes[i - 1] == '\r' && mBytes[i - 2] == '\n')
        {
            end = i - 2;
            body = i + 1;
            break;
        }
    }
    if (end == std::string::npos)
    {
        // Keeps a head that arrives in many small pieces from being scanned from its first byte
        // each time.
        mHeadScan = mBytes.size() >= 2 ? mBytes.size() - 2 : 0;
        return State::kIncomplete;
    }
    bool haveLength = false;
    for (size_t line = 0; line < end;)
    {
        size_t next = mBytes.find('\n', line);
        if (next == std::string::npos || next > end)
            next = end;
        if (next - line > kMaxLineBytes)
            return State::kMalformed;
        const size_t colon = mBytes.find(':', line);
        // The request line at offset 0 is no header. The colon search runs over the whole buffer,
        // so a colon found in a later line must not count for this one.
        if (line > 0 && colon != std::string::npos && colon < next)
        {
            const std::string value = Trimmed(mBytes, colon + 1, next);
            const std::string name = Trimmed(mBytes, line, colon);
            if (EqualsNoCase(name, 0, name.size(), "content-length"))
            {
                // Nineteen digits always fit 64 bits (the greatest is 9999999999999999999), so
                // std::stoull cannot throw.
                if (value.empty() || value.size() > 19 ||
                    value.find_first_not_of("0123456789") != std::string::npos)
                    return State::kMalformed;
                const uint64_t length = std::stoull(value);
                // Two different lengths could be read two ways.
                if (haveLength && length != mContentLength)
                    return State::kMalformed;
                if (length > mMaxBytes)
                    return State::kTooLarge;
                mContentLength = static_cast<size_t>(length);
                haveLength = true;
            }
            else if (EqualsNoCase(name, 0, name.size(), "content-type"))
            {
                // Every one of them is kept: the runtime might read any.
                mContentType += mContentType.empty() ? value : ", " + value;
            }
            else if (EqualsNoCase(name, 0, name.size(), "transfer-encoding"))
            {
                if (!ContainsNoCase(value, "chunked"))
                    return State::kMalformed;
                mChunked = true;
            }
        }
        line = next + 1;
    }
    // Chunks alone decide where the body ends when both headers came.
    if (mChunked)
        mContentLength = 0;
    mBodyStart = body;
    mChunkScan = body;
    return State::kComplete;
}

GssRequestReader::State GssRequestReader::CheckChunks()
{
    for (;;)
    {
        const size_t lineEnd = mBytes.find("\r\n", mChunkScan);
        if (lineEnd == std::string::npos)
            return mBytes.size() - mChunkScan > kMaxLineBytes ? State::kMalformed : State::kIncomplete;
        size_t digits = mChunkScan;
        uint64_t size = 0;
        for (; digits < lineEnd && std::isxdigit(static_cast<unsigned char>(mBytes[digits])); ++digits)
        {
            // Checked before each further digit, so a long row of digits is refused early. "1a"
            // gives 1, then 1 * 16 + 10 = 26.
            if (size > mMaxBytes)
                return State::kTooLarge;
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mBytes[digits])));
            size = size * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (digits == mChunkScan)
            return State::kMalformed;
        if (size > mMaxBytes)
            return State::kTooLarge;
        // The trailer search starts at the size line's own CR LF, so "0", CR LF, CR LF matches at
        // once.
        if (size == 0)
        {
            // Trailer lines, if any, then the empty line.
            const size_t trailerEnd = mBytes.find("\r\n\r\n", lineEnd);
            if (trailerEnd == std::string::npos)
                return State::kIncomplete;
            mBytes.resize(trailerEnd + 4);
            return State::kComplete;
        }
        // With the size line "5" at offset 100, lineEnd is 101, the data starts at 103 and next is
        // 101 + 2 + 5 + 2 = 110.
        const size_t next = lineEnd + 2 + static_cast<size_t>(size) + 2;
        if (mBytes.size() < next)
            return State::kIncomplete;
        if (mBytes.compare(next - 2, 2, "\r\n") != 0)
            return State::kMalformed;
        // Recorded only once the whole chunk is there; until then mChunkScan stays and the size
        // line is read again.
        mBodyPieces.emplace_back(lineEnd + 2, static_cast<size_t>(size));
        mChunkScan = next;
    }
}
