/*
 * Edits buffers as 8-bit or UTF-16 text: escaping, line ends, splitting, joining, trimming, number
 * text and bit copies. Functions that rewrite text byte by byte scan the old content, build a
 * second buffer and move it into place at the end, so the scanned pointer stays valid throughout.
 * The wide forms follow the same steps on 16-bit units and carry an odd last byte along.
 * Unescaping and line-end conversion both write the line end stored by SetPlatformLineEnds, so it
 * has to be set before they run. The file also owns one replaceable hook object.
 */
#include "foundation/text/GBufferText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{

// Written once during foundation start, read afterwards.
int gLineEndCR = 0;
bool gLineEndLF = true;

// Owned here: SetHookObject deletes the old object when a new one is stored.
GHookObject* gHookObject = nullptr;
// Records that SetHookObject has run, even with null, so that a later default cannot replace a
// deliberate choice.
bool gHookObjectSet = false;

const unsigned short kCR = 13;
const unsigned short kLF = 10;

inline int UnitCount(const GBuffer& text)
{
    return text.GetLength() / 2;
}

inline unsigned short UnitAt(const char* data, int index)
{
    unsigned short unit;
    // Copied rather than read through a cast pointer, because the bytes may not be aligned for a
    // 16-bit read. The unit comes out in machine byte order.
    std::memcpy(&unit, data + 2 * index, 2);
    return unit;
}

inline void AppendLineEnd(GBuffer& out)
{
    if (gLineEndCR == 1)
        out += '\r';
    if (gLineEndLF)
        out += '\n';
}

inline void AppendWideLineEnd(GBuffer& out)
{
    if (gLineEndCR == 1)
        out.AppendWideChar(kCR);
    if (gLineEndLF)
        out.AppendWideChar(kLF);
}

// An odd final byte of UTF-16 text is kept as it is.
inline void AppendOddTail(const GBuffer& text, GBuffer& out)
{
    if (text.GetLength() % 2 != 0)
        out += text.GetData()[text.GetLength() - 1];
}

bool IsTextWhiteSpace(char c)
{
    // Backspace (8) counts as white space here, while form feed (12) and the no-break space do
    // not.
    return c == 8 || c == 9 || c == 10 || c == 11 || c == 13 || c == 32;
}

// Appends to out, and gives nothing for 0. 1994 runs as M for the thousand, then digit 9 as CM, 9
// as XC and 4 as IV: MCMXCIV. There is no sign above M, so 5000 is five of them.
void AppendRoman(unsigned n, GBuffer& out, bool upper)
{
    const char m = upper ? 'M' : 'm';
    const char d = upper ? 'D' : 'd';
    const char c = upper ? 'C' : 'c';
    const char l = upper ? 'L' : 'l';
    const char x = upper ? 'X' : 'x';
    const char v = upper ? 'V' : 'v';
    const char i = upper ? 'I' : 'i';
    for (unsigned k = n / 1000; k > 0; --k)
        out += m;
    n %= 1000;
    // Hundreds, tens and units share one rule with their own three letters.
    const char one[3] = {c, x, i};
    const char five[3] = {d, l, v};
    // For each place, the letter of the next higher place, used only by digit 9.
    const char ten[3] = {m, c, x};
    const unsigned scale[3] = {100, 10, 1};
    for (int p = 0; p < 3; ++p)
    {
        unsigned digit = n / scale[p];
        n %= scale[p];
        if (digit == 9)
        {
            out += one[p];
            out += ten[p];
        }
        else if (digit == 4)
        {
            out += one[p];
            out += five[p];
        }
        else
        {
            // Digits 5 to 8 take the five letter first and then ones: 7 in the units place is V,
            // I, I.
            if (digit >= 5)
            {
                out += five[p];
                digit -= 5;
            }
            for (; digit > 0; --digit)
                out += one[p];
        }
    }
}

} // namespace

// ---- Platform line end -------------------------------------------------------

void SetPlatformLineEnds(int cr, bool lf)
{
    // Only the value 1 makes a CR; another number is stored and returned as given but writes none.
    // With no CR and lf false, converted line ends vanish from the text.
    gLineEndCR = cr;
    gLineEndLF = lf;
}

int GetPlatformLineEndCR()
{
    return gLineEndCR;
}

bool GetPlatformLineEndLF()
{
    return gLineEndLF;
}

// ---- Escaping ----------------------------------------------------------------

bool IsBackslashCode(int code)
{
    return code == 92 || code == 128 || code == 165;
}

bool IsASCIIText(const GBuffer& text)
{
    const char* data = text.GetData();
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // The cast matters where char is signed: byte 0x80 would read as -128 and pass the test.
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

void EscapeText(GBuffer& text)
{
    const char* data = text.GetData();
    const int length = text.GetLength();
    GBuffer out;
    // Escapes are rare: room for a few saves most of the growing.
    out.Reserve(length + length / 8 + 16);
    for (int i = 0; i < length; ++i)
    {
        const char c = data[i];
        if (c == '\t')
        {
            out += '\\';
            out += 't';
        }
        else if (c == '\r' || c == '\n')
        {
            out += '\\';
            out += 'n';
            // Either order of a mixed pair is one line end, while two equal codes are two. LF CR
            // LF therefore gives two escapes: one for the pair and one for the last LF.
            const char partner = (c == '\r') ? '\n' : '\r';
            if (i + 1 < length && data[i + 1] == partner)
                ++i;
        }
        else if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else
        {
            out += c;
        }
    }
    text = std::move(out);
}

void EscapeWideText(GBuffer& text)
{
    const char* data = text.GetData();
    const int count = UnitCount(text);
    GBuffer out;
    // Escapes are rare: room for a few saves most of the growing.
    out.Reserve(text.GetLength() + text.GetLength() / 8 + 16);
    for (int i = 0; i < count; ++i)
    {
        const unsigned short c = UnitAt(data, i);
        if (c == '\t')
        {
            out.AppendWideChar('\\');
            out.AppendWideChar('t');
        }
        else if (c == kCR || c == kLF)
        {
            out.AppendWideChar('\\');
            out.AppendWideChar('n');
            const unsigned short partner = (c == kCR) ? kLF : kCR;
            // The bound is in units, so an odd last byte is never read as half of a partner.
            if (i + 1 < count && UnitAt(data, i + 1) == partner)
                ++i;
        }
        else if (c == '"' || c == '\\')
        {
            out.AppendWideChar('\\');
            out.AppendWideChar(c);
        }
        else
        {
            out.AppendWideChar(c);
        }
    }
    AppendOddTail(text, out);
    text = std::move(out);
}

void UnescapeText(GBuffer& text)
{
    const char* data = text.GetData();
    const int length = text.GetLength();
    GBuffer out;
    int i = 0;
    // Stopping one byte early keeps data[i + 1] inside the text.
    while (i < length - 1)
    {
        const char c = data[i];
        if (IsBackslashCode(static_cast<unsigned char>(c)))
        {
            const char ch = data[i + 1];
            if (ch == '"' || ch == '\'' || ch == '\\')
            {
                out += ch;
            }
            else if (ch == 'n')
            {
                // The escape does not record which line end it came from: text escaped from CR LF
                // comes back with the platform's line end.
                AppendLineEnd(out);
            }
            else if (ch == 't')
            {
                out += '\t';
            }
            else
            {
                // An unknown pair stays whole, so \q is still \q afterwards.
                out += c;
                out += ch;
            }
            i += 2;
        }
        else
        {
            out += c;
            ++i;
        }
    }
    // Reached with one byte left when the last step was not a pair. It is copied as it is, so a
    // lone backslash at the end survives.
    if (i < length)
        out += data[i];
    text = std::move(out);
}

void UnescapeWideText(GBuffer& text)
{
    const char* data = text.GetData();
    const int count = UnitCount(text);
    GBuffer out;
    int i = 0;
    while (i < count - 1)
    {
        const unsigned short c = UnitAt(data, i);
        // The code is compared as a full unit, so a character such as 0x0180, whose low byte is
        // 0x80, is not taken for a backslash.
        if (IsBackslashCode(c))
        {
            const unsigned short ch = UnitAt(data, i + 1);
            if (ch == '"' || ch == '\'' || ch == '\\')
            {
                out.AppendWideChar(ch);
            }
            else if (ch == 'n')
            {
                AppendWideLineEnd(out);
            }
            else if (ch == 't')
            {
                out.AppendWideChar('\t');
            }
            else
            {
                out.AppendWideChar(c);
                out.AppendWideChar(ch);
            }
            i += 2;
        }
        else
        {
            out.AppendWideChar(c);
            ++i;
        }
    }
    if (i < count)
        out.AppendWideChar(UnitAt(data, i));
    AppendOddTail(text, out);
    text = std::move(out);
}

// ---- Line ends ---------------------------------------------------------------

void ConvertToPlatformLineEnds(GBuffer& text)
{
    const char* data = text.GetData();
    const int length = text.GetLength();
    if (length == 0)
        return;
    // Text without line ends, the usual case, is left alone before anything is allocated.
    if (std::memchr(data, '\r', length) == nullptr && std::memchr(data, '\n', length) == nullptr)
        return;
    GBuffer out;
    out.Reserve(length + length / 8);
    for (int i = 0; i < length; ++i)
    {
        const char c = data[i];
        if (c == '\r')
        {
            // Only CR followed by LF is a pair here. LF CR counts as two line ends, unlike in
            // EscapeText.
            if (i + 1 < length && data[i + 1] == '\n')
                ++i;
            AppendLineEnd(out);
        }
        else if (c == '\n')
        {
            AppendLineEnd(out);
        }
        else
        {
            out += c;
        }
    }
    // Text already in platform form keeps its own buffer.
    if (!(out == text))
        text = std::move(out);
}

void ConvertToPlatformLineEndsWide(GBuffer& text)
{
    const int count = UnitCount(text);
    if (count == 0)
        return;
    const char* data = text.GetData();
    bool any = false;
    for (int i = 0; i < count && !any; ++i)
    {
        const unsigned short c = UnitAt(data, i);
        any = (c == kCR || c == kLF);
    }
    if (!any)
        return;
    GBuffer out;
    out.Reserve(text.GetLength() + text.GetLength() / 8);
    for (int i = 0; i < count; ++i)
    {
        const unsigned short c = UnitAt(data, i);
        if (c == kCR)
        {
            if (i + 1 < count && UnitAt(data, i + 1) == kLF)
                ++i;
            AppendWideLineEnd(out);
        }
        else if (c == kLF)
        {
            AppendWideLineEnd(out);
        }
        else
        {
            out.AppendWideChar(c);
        }
    }
    AppendOddTail(text, out);
    if (!(out == text))
        text = std::move(out);
}

void SwapUTF16ByteOrder(GBuffer& text)
{
    const int count = UnitCount(text);
    if (count == 0)
        return;
    char* data = text.GetWritableCString();
    // Works in place on whole units; an odd last byte is not moved.
    for (int i = 0; i < count; ++i)
    {
        const char low = data[2 * i];
        data[2 * i] = data[2 * i + 1];
        data[2 * i + 1] = low;
    }
}

void RemoveLanguageEscape(GBuffer& text)
{
    const int count = UnitCount(text);
    const char* data = text.GetData();
    int first = -1;
    for (int i = 0; i < count; ++i)
    {
        if (UnitAt(data, i) == 0x1B)
        {
            first = i;
            break;
        }
    }
    if (first < 0)
        return;
    for (int j = first + 1; j < count; ++j)
    {
        if (UnitAt(data, j) == 0x1B)
        {
            // Both escape units go along with what lies between them. With units A, 1B, e, n, 1B,
            // B, first is 1 and j is 4, so 8 bytes are erased from byte 2 and A, B remain. A first
            // escape without a second one leaves the text unchanged.
            text.Erase(2 * first, 2 * (j - first + 1));
            return;
        }
    }
}

// ---- Splitting, joining and trimming ----------------------------------------

void SplitBuffer(const GBuffer& text, const GTable<char>& separators, GTable<GBuffer>& parts, bool keepEmpty)
{
    parts.RemoveAll();
    const int separatorCount = separators.GetCount();
    const char only = separatorCount == 1 ? separators[0] : 0;
    const char* data = text.GetData();
    const int length = text.GetLength();
    GBuffer current;
    for (int i = 0; i < length; ++i)
    {
        const char c = data[i];
        bool isSeparator = false;
        if (separatorCount == 1)
        {
            isSeparator = (c == only);
        }
        else
        {
            for (int k = 0; k < separatorCount && !isSeparator; ++k)
                isSeparator = (separators[k] == c);
        }
        if (isSeparator)
        {
            if (keepEmpty || current.GetLength() > 0)
                parts.Append(current);
            current.SetLength(0);
        }
        else
        {
            current += c;
        }
    }
    // The last piece has no separator after it, so it is added here. With keepEmpty, "a," gives
    // "a" and an empty piece, and empty text gives one empty piece.
    if (keepEmpty || current.GetLength() > 0)
        parts.Append(current);
}

void SplitBufferAt(const GBuffer& text, const GBuffer& separator, GTable<GBuffer>& parts, bool keepEmpty,
                   bool wide)
{
    // An empty separator would match everywhere without advancing: the whole
    // text is one piece.
    const int unit = wide ? 2 : 1;
    const int size = text.GetLength() / unit;
    const int separatorSize = separator.GetLength() / unit;
    if (separatorSize == 0)
    {
        if (size > 0)
            parts.Append(text);
        return;
    }
    // pos, found and size count units, and are scaled to bytes only for Mid. In wide text a piece
    // from unit 3 to unit 5 is 4 bytes from byte 6.
    int pos = 0;
    while (pos < size)
    {
        const int found = text.Find(separator, pos, wide);
        const int end = found >= 0 ? found : size;
        GBuffer piece = text.Mid(pos * unit, (end - pos) * unit);
        // At the last piece pos becomes size, which ends the loop. A separator at the very end
        // adds no empty piece after it, so "a,b," gives two pieces even with keepEmpty.
        pos = found >= 0 ? found + separatorSize : size;
        if (keepEmpty || piece.GetLength() > 0)
            parts.Append(piece);
    }
}

void JoinBuffers(const GTable<GBuffer>& parts, const GBuffer& separator, GBuffer& result)
{
    GBuffer out;
    const int count = parts.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    // Assigned last, so result may be the separator or one of the parts.
    result = std::move(out);
}

void TrimLeadingWhiteSpace(GBuffer& text)
{
    const char* data = text.GetData();
    const int length = text.GetLength();
    int n = 0;
    // Counted first and erased once, so the rest of the text moves a single time.
    while (n < length && IsTextWhiteSpace(data[n]))
        ++n;
    if (n > 0)
        text.Erase(0, n);
}

void TrimTrailingWhiteSpace(GBuffer& text)
{
    const char* data = text.GetData();
    int length = text.GetLength();
    while (length > 0 && IsTextWhiteSpace(data[length - 1]))
        --length;
    if (length != text.GetLength())
        text.SetLength(length);
}

void TrimTrailingZeros(GBuffer& text, bool wide)
{
    const char* data = text.GetData();
    int length = text.GetLength();
    if (wide)
    {
        // Both bytes of a unit must be zero: 41 00 00 00 is cut to 41 00, which keeps the high
        // byte of 'A'. Pairs are counted from the end, so the length should be even.
        while (length >= 2 && data[length - 1] == 0 && data[length - 2] == 0)
            length -= 2;
    }
    else
    {
        while (length > 0 && data[length - 1] == 0)
            --length;
    }
    if (length != text.GetLength())
        text.SetLength(length);
}

void JoinEscaped(const GTable<GBuffer>& parts, GBuffer& result)
{
    GBuffer out;
    const int count = parts.GetCount();
    if (count > 0)
        out += "#|";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += '|';
        const GBuffer& part = parts[i];
        const char* data = part.GetData();
        for (int k = 0; k < part.GetLength(); ++k)
        {
            // The parts "a|b" and "c#" become #|a#|b|c##. No parts at all give empty text, without
            // the two leading marks.
            if (data[k] == '|' || data[k] == '#')
                out += '#';
            out += data[k];
        }
    }
    result = std::move(out);
}

void SplitEscaped(const GBuffer& text, GTable<GBuffer>& parts)
{
    parts.RemoveAll();
    const int length = text.GetLength();
    if (length < 3)
        return;
    const char* data = text.GetData();
    // The first two bytes name the escape and the separator, so text that starts with another pair
    // of marks splits by those. Text of fewer than three bytes gives no parts.
    const char escape = data[0];
    const char separator = data[1];
    GBuffer current;
    for (int i = 2; i < length; ++i)
    {
        const char c = data[i];
        if (c == separator)
        {
            parts.Append(current);
            current.SetLength(0);
        }
        else if (c == escape)
        {
            // The byte after an escape is taken literally, which keeps an escaped separator inside
            // its part. An escape at the very end is dropped.
            if (i + 1 < length)
                current += data[++i];
        }
        else
        {
            current += c;
        }
    }
    // Added even when empty: "#|a|" gives "a" and an empty part.
    parts.Append(current);
}

// ---- Numbers and other text --------------------------------------------------

void MakeFixedFormat(int precision, GBuffer& out)
{
    if (precision < 0)
        precision = 0;
    if (precision > 99)
        precision = 99;
    // The longest result, such as %1.12f, takes six characters. It has no closing zero, so Assign
    // is given the length.
    char format[8];
    int n = 0;
    format[n++] = '%';
    format[n++] = '1';
    format[n++] = '.';
    if (precision >= 10)
        format[n++] = static_cast<char>('0' + precision / 10);
    format[n++] = static_cast<char>('0' + precision % 10);
    format[n++] = 'f';
    out.Assign(format, n);
}

void FormatNumber(GBuffer& out, bool trailingBlank, double value)
{
    if (value == 0)
    {
        out = "0";
    }
    else if (std::isnan(value))
    {
        out = "nan";
    }
    else
    {
        int digits = 5;
        double magnitude = std::fabs(value);
        // The limit also turns infinity into a plain number and bounds the text: a sign, 51
        // digits, a point and five more digits fit easily in the 128 bytes below.
        if (magnitude > 1e50)
        {
            magnitude = 1e50;
            value = value < 0 ? -1e50 : 1e50;
        }
        // Small values get more digits so that they do not round away. For 0.00123 the logarithm
        // rounds down to -3, so 8 digits are written and 0.00123000 is trimmed to 0.00123. At
        // 1e-16 and below, five digits remain and the value shows as zero.
        if (magnitude > 1e-16 && magnitude < 0.1)
            digits = 5 - static_cast<int>(std::floor(std::log10(magnitude)));
        char text[128];
        // std::to_chars ignores the locale, so the decimal mark is a point, which the trimming
        // below relies on.
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
        int length = static_cast<int>(result.ptr - text);
        // There is a point in the text because digits is at least 5, so zeros of the whole part
        // are out of reach: 100.00000 stops at "100." and then loses the point.
        while (length > 0 && text[length - 1] == '0')
            --length;
        if (length > 0 && text[length - 1] == '.')
            --length;
        out.Assign(text, length);
    }
    if (trailingBlank)
        out += ' ';
}

GBuffer ToRomanLower(unsigned n)
{
    GBuffer out;
    AppendRoman(n, out, false);
    return out;
}

GBuffer ToRomanUpper(unsigned n)
{
    GBuffer out;
    AppendRoman(n, out, true);
    return out;
}

const char* MakePascalString(GBuffer& text)
{
    int length = text.GetLength();
    if (length > 255)
        length = 255;
    GBuffer out;
    out.Reserve(length + 1);
    // The length byte is unsigned: 300 bytes of content are cut to 255 and the first byte is 0xFF.
    out += static_cast<char>(static_cast<unsigned char>(length));
    out.Append(text.GetData(), length);
    text = std::move(out);
    // The pointer belongs to text and is good only until text changes or is destroyed.
    return text.GetCString();
}

void CopyBits(const GBuffer& source, int sourceBit, int bitCount, GBuffer& dest, int destBit)
{
    if (bitCount <= 0 || sourceBit < 0 || destBit < 0)
        return;
    // Bit counts are 64-bit because eight times a large buffer length does not fit in an int.
    const long long sourceBits = 8LL * source.GetLength();
    if (sourceBit >= sourceBits)
        return;
    // A request past the end of the source copies only the bits that exist.
    const long long n = std::min<long long>(bitCount, sourceBits - sourceBit);
    const long long lastBit = static_cast<long long>(destBit) + n - 1;
    // For destBit 10 and 5 bits, the last bit is 14 and 2 bytes are needed. The destination may
    // grow but is not shortened.
    const long long neededBytes = lastBit / 8 + 1;
    if (neededBytes > dest.GetLength())
    {
        const int oldLength = dest.GetLength();
        dest.SetLength(static_cast<int>(neededBytes));
        // New bytes start as zero, so bits of them outside the copied range have a known value.
        std::memset(dest.GetWritableCString() + oldLength, 0, static_cast<size_t>(neededBytes - oldLength));
    }
    // Both pointers are taken after the resize, which may move the destination's bytes.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(source.GetData());
    unsigned char* out = reinterpret_cast<unsigned char*>(dest.GetWritableCString());
    for (long long k = 0; k < n; ++k)
    {
        const long long s = sourceBit + k;
        const long long d = destBit + k;
        // Bit 10 is bit 2 of byte 1. Clear bits are written as well as set ones, and neighbouring
        // bits of the same byte are kept.
        const int bit = (in[s / 8] >> (s % 8)) & 1;
        const unsigned char mask = static_cast<unsigned char>(1u << (d % 8));
        if (bit)
            out[d / 8] = static_cast<unsigned char>(out[d / 8] | mask);
        else
            out[d / 8] = static_cast<unsigned char>(out[d / 8] & ~mask);
    }
}

bool IsNumberText(const GBuffer& text)
{
    // [+-]?(([0-9]+)|((([0-9]*\.[0-9]+)|([0-9]+\.))([eE][+-]?[0-9]+)?)|([0-9]+[eE][+-]?[0-9]+))
    const char* data = text.GetData();
    const int length = text.GetLength();
    int i = 0;
    // Moves i past a run of digits and returns how many there were, possibly none.
    auto digits = [&]()
    {
        const int start = i;
        while (i < length && data[i] >= '0' && data[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < length && (data[i] == '+' || data[i] == '-'))
        ++i;
    const int whole = digits();
    int fraction = 0;
    if (i < length && data[i] == '.')
    {
        ++i;
        fraction = digits();
    }
    // One side of the point is enough: "1." and ".5" pass, while ".", a lone sign and empty text
    // fail.
    if (whole == 0 && fraction == 0)
        return false;
    if (i < length && (data[i] == 'e' || data[i] == 'E'))
    {
        ++i;
        if (i < length && (data[i] == '+' || data[i] == '-'))
            ++i;
        // An exponent mark needs a digit after it, so "1e" and "1e+" fail.
        if (digits() == 0)
            return false;
    }
    // Leftover characters refuse the text, including a blank after the number.
    return i == length;
}

// ---- Hook slot --------------------------------------------------------------

GHookObject* GetHookObject()
{
    return gHookObject;
}

void SetHookObject(GHookObject* object)
{
    // Pointers obtained earlier from GetHookObject to the old object are invalid from here on.
    delete gHookObject;
    gHookObject = object;
    gHookObjectSet = true;
}

void SetDefaultHookObject(GHookObject* object)
{
    // Takes ownership either way: the object is stored if nothing was set before, and deleted
    // otherwise. The first default marks the slot as set too, so a second default is discarded.
    if (!gHookObjectSet)
        SetHookObject(object);
    else
        delete object;
}
