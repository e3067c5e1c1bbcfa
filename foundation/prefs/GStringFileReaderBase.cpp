/*
 * Turns the text of a string file into calls on the virtual operations: Run looks for a table
 * header, settles language and encoding, and ParseTable then reads word by word until something
 * ends the table. ParseEntry joins the quoted pieces of an entry and hands the text on through
 * AddString, while ParseOtherLine deals with comments and conditionals. Both forms of Parse go
 * through Run, with BeginParse and DefineSymbols before it and EndParse after it. mLanguage and
 * mEncoding are set before BeginTable, so subclasses can read them from there on.
 */
#include "foundation/prefs/GStringFileReaderBase.h"

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GEncoding.h"

#include <cstdint>

namespace
{
// String files can be large; one chunk usually holds the whole file.
constexpr int kChunkSize = 524288;

// Far outside the 32-bit range, small enough that "Next," never overflows.
constexpr long long kIDLimit = 1LL << 40;

// Counts UTF-16 units, not characters, on a copy, so the argument keeps its own encoding.
int CountUnits(const GString& text)
{
    GString wide(text);
    wide.ConvertToUnicode();
    return wide.GetBuffer().GetLength() / 2;
}

// The decimal number at the start of the word (an optional sign, then
// digits); 0 without digits. Values beyond the limit stay at the limit.
long long LeadingNumber(const GString& word)
{
    const GBuffer bytes = word.GetBytes(GASCIIEncoding::GetInstance());
    const char* p = bytes.GetData();
    const int length = bytes.GetLength();
    int i = 0;
    bool negative = false;
    if (i < length && (p[i] == '+' || p[i] == '-'))
        negative = p[i++] == '-';
    long long value = 0;
    for (; i < length && p[i] >= '0' && p[i] <= '9'; ++i)
    {
        // The test comes before the multiplication, so the value stays below ten times the limit
        // and cannot overflow. "100," gives 100 because the comma ends the digits.
        if (value < kIDLimit)
            value = value * 10 + (p[i] - '0');
    }
    if (value > kIDLimit)
        value = kIDLimit;
    return negative ? -value : value;
}

GString Word(const char* literal)
{
    return GString(literal);
}
} // namespace

GStringFileReaderBase::GStringFileReaderBase(const GPathName& path) : mPath(path) {}

GStringFileReaderBase::~GStringFileReaderBase() = default;

void GStringFileReaderBase::Parse()
{
    BeginParse();
    DefineSymbols();
    GExceptionContextScope scope(mPath);
    GFileInStream file(mPath, GFileInStream::kWholeFile);
    GBufferedInStreamDecorator buffered(file, kChunkSize);
    Run(buffered);
    EndParse();
}

void GStringFileReaderBase::Parse(GBufferedInStream& source)
{
    BeginParse();
    DefineSymbols();
    Run(source);
    EndParse();
}

void GStringFileReaderBase::Run(GBufferedInStream& source)
{
    GBin2TextStream input(source, nullptr);
    GString word;
    for (;;)
    {
        // Outside a table only "StringTable" counts.
        bool header = false;
        while (input.ReadWord(word))
        {
            if (word == Word("StringTable"))
            {
                header = true;
                break;
            }
        }
        if (!header || !input.ReadWord(mLanguage))
            return;
        NormalizeLanguage();
        GString encodingName;
        input.ReadWord(encodingName);
        mEncoding = GetEncodingByName(encodingName.GetBytes(GASCIIEncoding::GetInstance()));
        input.SetEncoding(mEncoding);
        input.ReadLine(word);
        BeginTable();
        if (!ParseTable(input))
            return;
    }
}

bool GStringFileReaderBase::ParseTable(GBin2TextStream& input)
{
    long long counter = 0;
    GString word;
    for (;;)
    {
        if (!input.ReadWord(word))
            return false;
        if (word == Word("String"))
        {
            if (!ParseEntry(input, counter))
                return false;
        }
        else if (!ParseOtherLine(word, input))
        {
            return true;
        }
    }
}

bool GStringFileReaderBase::ParseEntry(GBin2TextStream& input, long long& counter)
{
    GString idWord;
    if (!input.ReadWord(idWord))
        return false;
    // After ID 100, "Next," gives 101; at the start of a table, where the counter is 0, it gives
    // 1. The counter moves on even when the ID turns out to be out of range.
    counter = idWord == Word("Next,") ? counter + 1 : LeadingNumber(idWord);

    // One quoted text per line, the first on the ID's line; the first line
    // that does not go on with a quote ends the entry.
    GString text;
    GString piece;
    GString rest;
    for (;;)
    {
        input.SkipWhitespace(false);
        if (!input.ReadQuotedString(piece))
            break;
        text += piece;
        // Whatever follows the closing quote, such as a comment, is dropped with the line.
        input.ReadLine(rest);
    }
    // IDs outside the 32-bit range name no entry; they are dropped rather
    // than wrapped onto some other ID.
    if (counter >= INT32_MIN && counter <= INT32_MAX)
        AddString(static_cast<int>(counter), text);
    // Input that ends after the ID still yields an entry, with the pieces read so far; the next
    // ReadWord in ParseTable then reports the end.
    return true;
}

void GStringFileReaderBase::DefineSymbols()
{
    const char* symbol = nullptr;
    switch (PLinuxPlatform::GetOperatingSystemKind())
    {
    case 0:
        symbol = "KT_OS_MACOSX";
        break;
    case 1:
        symbol = "KT_OS_LINUX";
        break;
    case 2:
        symbol = "WIN";
        break;
    default:
        break;
    }
    // The test keeps a second Parse on the same object from adding the symbol twice.
    if (symbol != nullptr && !IsDefined(GString(symbol)))
        mSymbols.Append(GString(symbol));
}

void GStringFileReaderBase::NormalizeLanguage()
{
    static const struct
    {
        const char* mWord;
        const char* mCode;
    } kNames[] = {
        {"English", "enUS"}, {"French", "frFR"},         {"German", "deDE"},
        {"Spanish", "esES"}, {"\"Neutral\"", "Neutral"},
    };
    // Words without a row, such as the code "enUS" itself, stay as they are.
    for (const auto& name : kNames)
    {
        if (mLanguage == GString(name.mWord))
        {
            mLanguage = GString(name.mCode);
            return;
        }
    }
}

bool GStringFileReaderBase::ParseOtherLine(const GString& word, GBin2TextStream& input)
{
    if (CountUnits(word) < 2)
        return false;
    if (word.StartsWith(Word("#")))
        return HandleConditional(word, input) || HandleDirective(word, input);
    if (word.StartsWith(Word("/*")))
    {
        // The opening word itself never closes the comment.
        GString next;
        while (input.ReadWord(next))
        {
            const int end = next.Find(Word("*/"));
            if (end >= 0)
            {
                const GString after = next.Mid(end + 2);
                if (!after.IsEmpty())
                    input.PutBack(after.GetBytes(input.GetEncoding()).GetLength());
                return true;
            }
        }
        return false;
    }
    if (word.StartsWith(Word("//")))
    {
        GString rest;
        input.ReadLine(rest);
        return true;
    }
    // "EndStringTable" arrives here like an unknown word and ends the table in the same way.
    return false;
}

bool GStringFileReaderBase::HandleDirective(const GString& /*word*/, GBin2TextStream& /*input*/)
{
    return false;
}

bool GStringFileReaderBase::HandleConditional(const GString& word, GBin2TextStream& input)
{
    GString rest;
    if (word == Word("#endif"))
    {
        input.ReadLine(rest);
        return true;
    }
    const bool ifdef = word == Word("#ifdef");
    if (!ifdef && !(word == Word("#ifndef")))
        return false;
    GString symbol;
    input.ReadWord(symbol);
    // Both cases in one test: "#ifdef" goes on when the symbol is defined, "#ifndef" when it is
    // not. A block that is read ends at its "#endif", which the branch above passes over.
    if (IsDefined(symbol) == ifdef)
        input.ReadLine(rest);
    else
        SkipBlock(input);
    return true;
}

void GStringFileReaderBase::SkipBlock(GBin2TextStream& input)
{
    GString line;
    input.ReadLine(line); // the rest of the directive's line
    int depth = 1;
    GString word;
    while (depth > 0)
    {
        input.SkipWhitespace(true);
        if (!input.ReadWord(word))
            return;
        // Only the first word of a line counts. Nested conditionals raise the depth whatever their
        // symbol, so an inner "#endif" brings 2 back to 1 and the skipping goes on.
        if (word == Word("#ifdef") || word == Word("#ifndef"))
            ++depth;
        else if (word == Word("#endif"))
            --depth;
        input.ReadLine(line);
    }
}

bool GStringFileReaderBase::IsDefined(const GString& symbol) const
{
    return mSymbols.Find(symbol) >= 0;
}

void GStringFileReaderBase::BeginParse() {}

void GStringFileReaderBase::EndParse() {}

void GStringFileReaderBase::BeginTable() {}
