/*
 * Builds messages from an ID or a literal text plus typed arguments, resolves them in a language,
 * and converts them to and from a flat UTF-16 form. Resolving turns each argument into a string,
 * recursing into nested messages, and lets Format place them in the pattern. WriteText produces
 * the flat form and ReadTextForm parses it through TextFormReader, so the two must change
 * together, tag for tag and blank for blank. Equality and Hash must also stay in step, since equal
 * messages have to hash alike.
 */
#include "foundation/errors/GLngString.h"

#include "foundation/core/GUnits.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GPathName.h"
#include "foundation/errors/GStringSource.h"
#include "foundation/text/GEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Kind <-> tag tables, built once even when several threads use them first.
struct TagTables
{
    // Indexed by kind, so the order must follow the Kind enum. Case matters: 's' is kind 1 and 'S'
    // is kind 3. Characters without a kind keep 0 in the reverse table.
    char kindToTag[7] = {0, 's', 'i', 'S', 'p', 'l', 'm'};
    int tagToKind[128] = {};

    TagTables()
    {
        for (int kind = 1; kind <= 6; ++kind)
            tagToKind[static_cast<unsigned char>(kindToTag[kind])] = kind;
    }
};

const TagTables& Tags()
{
    static const TagTables tables;
    return tables;
}

GEncoding* Unicode()
{
    return GEncoding::GetUnicode();
}

GBuffer UTF16Of(const GString& text)
{
    return text.GetBytes(Unicode());
}

void AppendDecimal(GBuffer& out, long long value)
{
    // Room for the longest long long, 20 characters with its sign, and the terminator.
    char digits[32];
    const int length = std::snprintf(digits, sizeof digits, "%lld", value);
    for (int i = 0; i < length; ++i)
        out.AppendWideChar(static_cast<unsigned char>(digits[i]));
}

void AppendTag(GBuffer& out, int kind)
{
    out.AppendWideChar(static_cast<unsigned char>(Tags().kindToTag[kind]));
}

// Length in UTF-16 units, then a blank and the units themselves.
void AppendCountedText(GBuffer& out, const GBuffer& utf16)
{
    AppendDecimal(out, utf16.GetLength() / 2);
    out.AppendWideChar(' ');
    out += utf16;
}

unsigned int HashDouble(double value)
{
    // 0.0 and -0.0 compare equal but differ in their bytes, so both must return the same hash
    // before the bytes are looked at.
    if (value == 0)
        return 0;
    unsigned char bytes[8];
    std::memcpy(bytes, &value, 8);
    unsigned long long hash = 14695981039346656037ULL;
    for (int i = 0; i < 8; ++i)
    {
        // Bytes are sign-extended before the XOR: 0x80 enters as 0xFFFFFFFFFFFFFF80 and flips the
        // upper bits too. Taking them as unsigned would change the hash of such values.
        hash ^= static_cast<unsigned long long>(static_cast<long long>(static_cast<signed char>(bytes[i])));
        hash *= 1099511628211ULL;
    }
    return static_cast<unsigned int>(hash ^ (hash >> 32));
}

// In the unit current when the message is resolved.
GString FormatMeasure(double points)
{
    return GUnits::FormatWithUnit(4, points);
}

void ThrowMalformed()
{
    throw GSimpleException(GMessageID::kInvalidDataToDecode);
}

// Consumes the text form from the front. Works on UTF-16 units with a read
// position instead of cutting the text, so reading is linear.
class TextFormReader
{
public:
    // The reader borrows the units, so the caller's array must outlive it.
    TextFormReader(const unsigned short* units, int count) : mUnits(units), mCount(count) {}

    int Left() const { return mCount - mPos; }
    bool AtEnd() const { return mPos >= mCount; }

    // The first character's kind (0 for an unknown tag); drops the tag and
    // the blank after it, or everything when fewer than three units are left.
    int ReadTag()
    {
        if (AtEnd())
            return kKindNoneValue;
        const unsigned short tag = mUnits[mPos];
        // The range test keeps characters beyond ASCII from indexing past the 128 entries of the
        // table.
        const int kind = tag < 128 ? Tags().tagToKind[tag] : 0;
        // With "s 5" three units are left, and skipping two leaves "5". With two or fewer, nothing
        // can follow the tag and its blank, so the text counts as used up.
        if (Left() < 3)
            mPos = mCount;
        else
            mPos += 2;
        return kind;
    }

    // The leading integer (blanks, sign, digits); then as many units as its
    // decimal form has, plus the blank, are dropped.
    int ReadInt()
    {
        int p = mPos;
        while (p < mCount && IsSpace(mUnits[p]))
            ++p;
        bool negative = false;
        if (p < mCount && (mUnits[p] == '+' || mUnits[p] == '-'))
        {
            negative = mUnits[p] == '-';
            ++p;
        }
        long long value = 0;
        while (p < mCount && mUnits[p] >= '0' && mUnits[p] <= '9')
        {
            // Growth stops once the value reaches 100000000000, so a long run of digits can't
            // overflow. Such a value is already far outside the int range and is clamped below.
            if (value < 100000000000LL)
                value = value * 10 + (mUnits[p] - '0');
            ++p;
        }
        if (negative)
            value = -value;
        const int result =
            static_cast<int>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, value)));
        char digits[16];
        const int width = std::snprintf(digits, sizeof digits, "%d", result);
        // The width comes from the clamped result, not from the digits scanned, which matches what
        // AppendDecimal writes. For "-12 x" the result is -12 with width 3, so four units go and
        // "x" is left.
        Drop(width + 1);
        return result;
    }

    // Unlike ReadInt, drops exactly what was scanned plus one blank, because a number can be
    // written in several ways: "1.5e3 x" scans five units, drops six and leaves "x". The scan
    // accepts only a sign, digits, one point and an exponent, so words such as "nan" never reach
    // strtod. Without digits the result is 0.
    double ReadNumber()
    {
        int p = mPos;
        while (p < mCount && IsSpace(mUnits[p]))
            ++p;
        const int begin = p;
        if (p < mCount && (mUnits[p] == '+' || mUnits[p] == '-'))
            ++p;
        bool point = false;
        while (p < mCount && ((mUnits[p] >= '0' && mUnits[p] <= '9') || (mUnits[p] == '.' && !point)))
        {
            if (mUnits[p] == '.')
                point = true;
            ++p;
        }
        if (p < mCount && (mUnits[p] == 'e' || mUnits[p] == 'E'))
        {
            ++p;
            if (p < mCount && (mUnits[p] == '+' || mUnits[p] == '-'))
                ++p;
            while (p < mCount && mUnits[p] >= '0' && mUnits[p] <= '9')
                ++p;
        }
        std::string ascii;
        ascii.reserve(static_cast<size_t>(p - begin));
        for (int k = begin; k < p; ++k)
            ascii += static_cast<char>(mUnits[k]);
        const double value = std::strtod(ascii.c_str(), nullptr);
        Drop(p - mPos + 1);
        return value;
    }

    // A length, then that many units; the length must fit the text left.
    GBuffer ReadCountedText()
    {
        const int length = ReadInt();
        // Checked before the buffer is made, since a longer length would read past the end of the
        // units. It also keeps the doubling to bytes below in range.
        if (length < 0 || length > Left())
            ThrowMalformed();
        GBuffer units(reinterpret_cast<const char*>(mUnits + mPos), 2 * length);
        // The units and the blank after them: for "2 ab i 5" ReadInt consumes "2 ", then three
        // units go and "i 5" is left.
        Drop(length + 1);
        return units;
    }

    static constexpr int kKindNoneValue = 0;

private:
    static bool IsSpace(unsigned short c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    // Stops at the end instead of passing it. The last item of a text has no blank after it, yet
    // the callers always count one.
    void Drop(long long count)
    {
        if (count >= Left())
            mPos = mCount;
        else
            mPos += static_cast<int>(count);
    }

    const unsigned short* mUnits;
    int mCount;
    int mPos = 0;
};

// Parses one message, calling itself for nested ones. "s 2450 1 i 7" gives ID 2450, then an
// argument count of 1, then the integer argument 7. The outermost message has depth 0, so 32
// levels inside it are accepted and the next one throws, which bounds the recursion on text from
// outside.
std::unique_ptr<GLngString> ReadTextForm(const GBuffer& utf16, int depth)
{
    if (depth > GLngString::kMaxTextNesting)
        ThrowMalformed();
    auto message = std::make_unique<GLngString>();
    const int count = utf16.GetLength() / 2;
    if (count == 0)
        return message;
    // Copy to aligned storage: the buffer's bytes need not be 2-aligned.
    std::unique_ptr<unsigned short[]> units(new unsigned short[static_cast<size_t>(count)]);
    std::memcpy(units.get(), utf16.GetData(), static_cast<size_t>(count) * 2);
    TextFormReader reader(units.get(), count);

    const int header = reader.ReadTag();
    if (header == GLngString::kKindStringID)
    {
        *message = GLngString(reader.ReadInt());
    }
    else if (header == GLngString::kKindText)
    {
        GBuffer text = reader.ReadCountedText();
        *message = GLngString(GString(std::move(text), Unicode()));
    }
    else
    {
        return message;
    }

    const int arguments = reader.ReadInt();
    // The count is only an upper limit: when the text ends sooner, the loop ends with the
    // arguments read so far, so a huge count costs nothing. A negative count gives no arguments.
    for (int i = 0; i < arguments && !reader.AtEnd(); ++i)
    {
        switch (reader.ReadTag())
        {
        case GLngString::kKindStringID:
            message->AddStringIDArgument(reader.ReadInt());
            break;
        case GLngString::kKindInt:
            message->AddIntArgument(reader.ReadInt());
            break;
        case GLngString::kKindText:
        {
            GBuffer text = reader.ReadCountedText();
            message->AddArgument(GString(std::move(text), Unicode()));
            break;
        }
        case GLngString::kKindPath:
        {
            GBuffer text = reader.ReadCountedText();
            GPathName path;
            path.SetString(GString(std::move(text), Unicode()));
            message->AddArgument(std::move(path));
            break;
        }
        case GLngString::kKindMessage:
        {
            GBuffer text = reader.ReadCountedText();
            // The counted text is a complete text form of its own, so it gets its own reader, and
            // the outer one has already moved past it.
            std::unique_ptr<GLngString> nested = ReadTextForm(text, depth + 1);
            message->AddArgument(std::move(*nested));
            break;
        }
        case GLngString::kKindMeasure:
        {
            const double points = reader.ReadNumber();
            // A large exponent such as "1e999" makes strtod return infinity, which is refused
            // here.
            if (!std::isfinite(points))
                ThrowMalformed();
            message->AddMeasureArgument(points);
            break;
        }
        default:
            break;
        }
    }
    return message;
}

} // namespace

// ---- Argument -----------------------------------------------------------------

GLngString::Argument::Argument(const Argument& other)
    : mKind(other.mKind), mInt(other.mInt), mDouble(other.mDouble), mText(other.mText),
      mMessage(other.mMessage ? std::make_unique<GLngString>(*other.mMessage) : nullptr),
      mPath(other.mPath ? std::make_unique<GPathName>(*other.mPath) : nullptr)
{
}

GLngString::Argument& GLngString::Argument::operator=(const Argument& other)
{
    if (this != &other)
    {
        // The copy is finished before anything in this argument changes. A failed allocation
        // therefore leaves it as it was, and `other` may even lie inside the nested message that
        // the move then frees.
        Argument copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Defaulted here and not in the header because destroying the path pointer needs the complete
// GPathName, which the header only declares.
GLngString::Argument::Argument(Argument&& other) noexcept = default;
GLngString::Argument& GLngString::Argument::operator=(Argument&& other) noexcept = default;
GLngString::Argument::~Argument() = default;

GLngString::Argument GLngString::Argument::MakeInt(int kind, int value)
{
    // Serves both integers and string IDs; the kind alone tells them apart, so it must be kKindInt
    // or kKindStringID.
    Argument argument;
    argument.mKind = kind;
    argument.mInt = value;
    return argument;
}

GLngString::Argument GLngString::Argument::MakeText(GString&& text)
{
    Argument argument;
    argument.mKind = kKindText;
    argument.mText = std::move(text);
    return argument;
}

GLngString::Argument GLngString::Argument::MakePath(GPathName&& path)
{
    Argument argument;
    argument.mKind = kKindPath;
    argument.mPath = std::make_unique<GPathName>(std::move(path));
    return argument;
}

GLngString::Argument GLngString::Argument::MakeMessage(GLngString&& message)
{
    Argument argument;
    argument.mKind = kKindMessage;
    argument.mMessage = std::make_unique<GLngString>(std::move(message));
    return argument;
}

GLngString::Argument GLngString::Argument::MakeMeasure(double points)
{
    Argument argument;
    argument.mKind = kKindMeasure;
    argument.mDouble = points;
    return argument;
}

bool GLngString::Argument::operator==(const Argument& other) const
{
    if (mKind != other.mKind)
        return false;
    switch (mKind)
    {
    case kKindStringID:
    case kKindInt:
        return mInt == other.mInt;
    case kKindText:
        return mText == other.mText;
    case kKindPath:
        // A moved-from argument keeps its kind but has lost its pointer, hence the null tests here
        // and in Hash.
        return mPath && other.mPath && *mPath == *other.mPath;
    case kKindMessage:
        return mMessage && other.mMessage && *mMessage == *other.mMessage;
    case kKindMeasure:
        return mDouble == other.mDouble;
    default:
        return true;
    }
}

unsigned int GLngString::Argument::Hash() const
{
    switch (mKind)
    {
    case kKindStringID:
    case kKindInt:
        return static_cast<unsigned int>(mInt);
    case kKindText:
        return mText.Hash();
    case kKindPath:
        return mPath ? mPath->Hash() : 0;
    case kKindMessage:
        return mMessage ? mMessage->Hash() : 0;
    case kKindMeasure:
        return HashDouble(mDouble);
    default:
        return 0;
    }
}

// ---- GLngString -----------------------------------------------------------------

GLngString::GLngString() = default;

GLngString::GLngString(int stringID) : mStringID(stringID) {}

GLngString::GLngString(GString&& text) : mText(std::move(text)) {}

GLngString::GLngString(const GLngString& other)
    : mStringID(other.mStringID), mText(other.mText), mArguments(other.mArguments)
{
}

// The source keeps its string ID while its text and arguments are moved out, so it must be
// assigned anew before it is used as a message again.
GLngString::GLngString(GLngString&& other) noexcept
    : mStringID(other.mStringID), mText(std::move(other.mText)), mArguments(std::move(other.mArguments))
{
}

GLngString& GLngString::operator=(const GLngString& other)
{
    if (this != &other)
    {
        mStringID = other.mStringID;
        mText = other.mText;
        mArguments = other.mArguments;
    }
    return *this;
}

GLngString& GLngString::operator=(GLngString&& other) noexcept
{
    if (this != &other)
    {
        mStringID = other.mStringID;
        mText = std::move(other.mText);
        mArguments = std::move(other.mArguments);
    }
    return *this;
}

GLngString::~GLngString() = default;

bool GLngString::IsEmpty() const
{
    // Arguments don't count: a message that has only arguments is empty, and Append replaces it
    // whole.
    return mStringID == 0 && mText.IsEmpty();
}

// Searches depth first, in argument order. If a message with ID 2450 is appended to the literal
// "x", the joined message has no ID of its own; its first argument yields 0 and the search goes on
// to the second, which yields 2450.
int GLngString::GetFirstStringID() const
{
    if (mStringID != 0)
        return mStringID;
    const int count = mArguments.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const Argument& argument = mArguments[i];
        int id = 0;
        if (argument.GetKind() == kKindMessage && argument.GetMessage())
            id = argument.GetMessage()->GetFirstStringID();
        else if (argument.GetKind() == kKindStringID)
            id = argument.GetInt();
        if (id != 0)
            return id;
    }
    return 0;
}

bool GLngString::operator==(const GLngString& other) const
{
    if (mStringID != other.mStringID || !(mText == other.mText))
        return false;
    const int count = mArguments.GetCount();
    if (count != other.mArguments.GetCount())
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (!(mArguments[i] == other.mArguments[i]))
            return false;
    }
    return true;
}

unsigned int GLngString::Hash() const
{
    // XOR ignores order, so arguments 1, 2 and 2, 1 give the same hash, and two equal arguments
    // cancel out. Equal messages still hash alike; operator== has to tell the others apart.
    unsigned int hash = static_cast<unsigned int>(mStringID) ^ mText.Hash();
    const int count = mArguments.GetCount();
    for (int i = 0; i < count; ++i)
        hash ^= mArguments[i].Hash();
    return hash;
}

void GLngString::AddStringIDArgument(int stringID)
{
    mArguments.Append(Argument::MakeInt(kKindStringID, stringID));
}

void GLngString::AddIntArgument(int value)
{
    mArguments.Append(Argument::MakeInt(kKindInt, value));
}

void GLngString::AddArgument(GString&& text)
{
    mArguments.Append(Argument::MakeText(std::move(text)));
}

void GLngString::AddArgument(GPathName&& path)
{
    mArguments.Append(Argument::MakePath(std::move(path)));
}

void GLngString::AddArgument(GLngString&& message)
{
    mArguments.Append(Argument::MakeMessage(std::move(message)));
}

void GLngString::AddMeasureArgument(double points)
{
    mArguments.Append(Argument::MakeMeasure(points));
}

void GLngString::Append(const GLngString& other)
{
    if (IsEmpty())
    {
        *this = other;
        return;
    }
    if (other.IsEmpty())
        return;
    // Each join puts the former message one level deeper: appending c to a joined with b gives
    // "%1%2" of ("%1%2" of a, b) and c. These levels count towards kMaxTextNesting when the text
    // form is read back.
    GLngString joined(GString("%1%2"));
    joined.AddArgument(std::move(*this));
    joined.AddArgument(GLngString(other));
    *this = std::move(joined);
}

bool GLngString::GetText(const GString& language, GString& out) const
{
    // A literal text is the same in every language, so only the ID lookup and nested messages can
    // fail.
    if (mStringID == 0)
    {
        out = mText;
    }
    else if (!GStringSource::GetString(language, mStringID, out))
    {
        out.Clear();
        return false;
    }
    const int count = mArguments.GetCount();
    // Format is skipped without arguments, so a "%1" in such a text stays as it stands.
    if (count == 0)
        return true;

    GTable<GString> texts;
    // Sized once before the loop, because the addresses of these elements are collected below and
    // growing the table later could move them.
    texts.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        const Argument& argument = mArguments[i];
        switch (argument.GetKind())
        {
        case kKindStringID:
            // The result of this lookup isn't tested, so unlike a nested message, an ID argument
            // can't make the whole call return false.
            texts[i] = GStringSource::GetString(language, argument.GetInt());
            break;
        case kKindInt:
            texts[i] = GString(argument.GetInt());
            break;
        case kKindText:
            texts[i] = argument.GetText();
            break;
        case kKindPath:
            texts[i] = argument.GetPath()->GetString();
            break;
        case kKindMessage:
            // One unresolved nested message fails the whole message, so the caller can start over
            // in another language instead of mixing two.
            if (!argument.GetMessage()->GetText(language, texts[i]))
            {
                out.Clear();
                return false;
            }
            break;
        case kKindMeasure:
            texts[i] = FormatMeasure(argument.GetDouble());
            break;
        default:
            break;
        }
    }
    GTable<const GString*> pointers;
    for (int i = 0; i < count; ++i)
        pointers.Append(&texts[i]);
    out.Format(pointers);
    return true;
}

GString GLngString::GetText() const
{
    // A copy taken under the manager's lock: another thread may select a
    // language while this one resolves.
    const GBuffer current = GStringSource::GetCurrentLanguageUTF8();
    const GString language(current.GetData(), current.GetLength(),
                           GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
    GString out;
    if (GetText(language, out))
        return out;
    if (GetText(GString("enUS"), out))
        return out;
    return GString();
}

// ID 2450 with the integer 7 becomes "s 2450 1 i 7", and the literal "ab" without arguments
// becomes "S 2 ab 0". An empty message is written as "S 0  0", with two blanks around the empty
// text, and the reader relies on both.
void GLngString::WriteText(GBuffer& out) const
{
    if (mStringID != 0)
    {
        AppendTag(out, kKindStringID);
        out.AppendWideChar(' ');
        AppendDecimal(out, mStringID);
    }
    else
    {
        AppendTag(out, kKindText);
        out.AppendWideChar(' ');
        AppendCountedText(out, UTF16Of(mText));
    }
    out.AppendWideChar(' ');
    const int count = mArguments.GetCount();
    AppendDecimal(out, count);
    for (int i = 0; i < count; ++i)
    {
        const Argument& argument = mArguments[i];
        out.AppendWideChar(' ');
        AppendTag(out, argument.GetKind());
        out.AppendWideChar(' ');
        switch (argument.GetKind())
        {
        case kKindStringID:
        case kKindInt:
            AppendDecimal(out, argument.GetInt());
            break;
        case kKindText:
            AppendCountedText(out, UTF16Of(argument.GetText()));
            break;
        case kKindPath:
            AppendCountedText(out, UTF16Of(argument.GetPath()->GetString()));
            break;
        case kKindMessage:
        {
            // Written to a buffer of its own first, because its length has to stand in front of
            // it.
            GBuffer nested;
            argument.GetMessage()->WriteText(nested);
            AppendCountedText(out, nested);
            break;
        }
        case kKindMeasure:
            // No length precedes a measure; ReadNumber finds its end by scanning.
            out += UTF16Of(GString(argument.GetDouble(), 9));
            break;
        default:
            break;
        }
    }
}

void GLngString::ToText(GString& out) const
{
    GBuffer units;
    WriteText(units);
    out = GString(std::move(units), Unicode());
}

std::unique_ptr<GLngString> GLngString::FromText(const GString& text)
{
    // An empty text gives an empty message, not a null pointer.
    return ReadTextForm(UTF16Of(text), 0);
}
