// Byte-string edits against std::string: the input is a program of edits
// (append, replace, erase, replace all, mid, find, copy and borrow) run on a
// GBuffer and on a std::string side by side; after every step both must hold
// the same bytes, and searches must agree. Number parsing runs on the same
// bytes and must not crash.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/core/GBuffer.h"

namespace
{
// Decodes fuzz input into operations and applies each one twice, to the tested buffer and to a
// std::string that serves as the model. One byte picks the operation, and the bytes after it
// supply positions, counts and text, all drawn from the same cursor, so the order of reads decides
// what an input means. Both sides must get identical arguments, which is why pieces are read into
// locals first. Any mismatch aborts at the step that caused it.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool AtEnd() const { return mPos >= mSize; }
    // Gives 0 once the input is used up, so an operation cut off at the end still runs with
    // defined arguments.
    uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
    std::string Piece()
    {
        size_t n = Byte() % 9;
        std::string s;
        for (size_t i = 0; i < n && mPos < mSize; ++i)
            s += static_cast<char>(mData[mPos++] % 4 + 'a'); // a small alphabet finds matches
        return s;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool Same(const GBuffer& b, const std::string& s)
{
    // The length is passed explicitly, so a zero byte would not end the comparison early.
    return b.GetLength() == static_cast<int>(s.size()) &&
           (s.empty() || std::string(b.GetData(), s.size()) == s);
}

GBuffer Make(const std::string& s)
{
    return GBuffer(s.data(), static_cast<int>(s.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        return 0;
    Reader in(data, size);
    GBuffer b;
    std::string s;
    std::string literal; // bytes a buffer may borrow; kept alive and unchanged
    literal.reserve(64);
    // Each round consumes at least the operation byte, so the loop ends. The size limit is tested
    // only between rounds, so one replace-all may still overshoot it.
    while (!in.AtEnd() && s.size() < 4096)
    {
        uint8_t op = in.Byte() % 10;
        int len = static_cast<int>(s.size());
        // Keeps pos in 0..len and pos + count within len, the range std::string accepts without
        // throwing. With len 5, bytes 8 and 7 give pos 8 % 6 = 2 and count 7 % 4 = 3, reaching
        // exactly the end.
        int pos = len == 0 ? 0 : in.Byte() % (len + 1);
        int count = len - pos == 0 ? 0 : in.Byte() % (len - pos + 1);
        switch (op)
        {
        case 0:
        {
            std::string p = in.Piece();
            b.Append(p.data(), static_cast<int>(p.size()));
            s += p;
            break;
        }
        case 1:
        {
            char c = static_cast<char>(in.Byte() % 4 + 'a');
            b += c;
            s += c;
            break;
        }
        case 2:
        {
            std::string p = in.Piece();
            b.Replace(pos, count, Make(p));
            s.replace(static_cast<size_t>(pos), static_cast<size_t>(count), p);
            break;
        }
        case 3:
            b.Erase(pos, count);
            s.erase(static_cast<size_t>(pos), static_cast<size_t>(count));
            break;
        case 4:
        {
            std::string what = in.Piece();
            std::string with = in.Piece();
            bool replaced = b.ReplaceAll(pos, Make(what), Make(with));
            bool expected = false;
            // An empty pattern must change nothing and report false; searching for it here would
            // match at every position.
            if (!what.empty())
            {
                size_t p = s.find(what, static_cast<size_t>(pos));
                expected = p != std::string::npos;
                while (p != std::string::npos)
                {
                    s.replace(p, what.size(), with);
                    // Resumes after the inserted text, so replacements are not replaced again: "a"
                    // to "aa" turns "aba" into "aabaa" and stops.
                    p = s.find(what, p + with.size());
                }
            }
            Check(replaced == expected);
            break;
        }
        case 5:
        {
            GBuffer mid = b.Mid(pos, count);
            Check(Same(mid, s.substr(static_cast<size_t>(pos), static_cast<size_t>(count))));
            // Source and destination are the same object here, and -1 must mean everything from
            // pos on.
            b.Mid(b, pos, -1);
            s = s.substr(static_cast<size_t>(pos));
            break;
        }
        case 6:
        {
            std::string what = in.Piece();
            int found = b.Find(Make(what), pos, false);
            size_t p = s.find(what, static_cast<size_t>(pos));
            // An empty pattern is expected at 0 whatever pos is, whereas std::string::find would
            // return pos.
            int expected = what.empty() ? 0 : (p == std::string::npos ? -1 : static_cast<int>(p));
            Check(found == expected);
            char c = static_cast<char>(in.Byte() % 4 + 'a');
            size_t last = s.rfind(c, static_cast<size_t>(pos));
            Check(b.FindLastChar(c, pos) == (last == std::string::npos ? -1 : static_cast<int>(last)));
            break;
        }
        case 7:
        {
            // A copy, edited, must leave the original alone.
            GBuffer copy(b);
            copy += 'z';
            Check(Same(b, s));
            b = copy;
            s += 'z';
            break;
        }
        case 8:
        {
            // Borrow the current bytes from a stable place, then edit.
            literal = s.substr(0, 60);
            b.Borrow(literal.data(), static_cast<int>(literal.size()), static_cast<int>(literal.size()));
            s = literal;
            const std::string before = literal;
            b.ReplaceChar(0, 'a', 'b');
            for (char& ch : s)
                if (ch == 'a')
                    ch = 'b';
            Check(literal == before); // borrowed bytes are never written
            break;
        }
        case 9:
        {
            // Equality and hash must depend on the bytes alone, not on the edits that produced
            // them.
            Check(b.Compare(Make(s)) == 0 && b == Make(s) && b.Hash() == Make(s).Hash());
            (void)b.ToInt();
            (void)b.ToInt64();
            (void)b.ToDouble();
            (void)b.GetCString();
            break;
        }
        }
        Check(Same(b, s));
    }
    // The edited buffer only ever holds letters, so digits, signs and zero bytes reach the number
    // parsers only through this raw copy.
    GBuffer raw(data, static_cast<int>(size));
    (void)raw.ToDouble();
    (void)raw.ToInt();
    (void)raw.ToLong();
    return 0;
}
