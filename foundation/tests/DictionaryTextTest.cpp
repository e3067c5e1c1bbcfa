// Dictionary blocks: writing, reading back, and the reader's tolerance.

#include <map>
#include <string>
#include <vector>

#include "foundation/prefs/DictionaryText.h"
#include "support/PrefsTestSupport.h"

using namespace prefstest;

namespace
{
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PrefsEnvironment);

using ByteDict = GHashTable<GBuffer, GString>;
using TextDict = GHashTable<GString, GString>;

// Copies the table into a sorted map, so that comparisons do not depend on the order of the hash
// table. The keys here are plain bytes and are taken as they are, while the values are turned into
// UTF-8.
std::map<std::string, std::string> Contents(const ByteDict& dict)
{
    std::map<std::string, std::string> result;
    for (const auto& bucket : dict)
        result[ToStd(bucket.GetKey())] = ToUTF8(bucket.GetValue());
    return result;
}

// The same for tables with text keys, which are turned into UTF-8 too.
std::map<std::string, std::string> Contents(const TextDict& dict)
{
    std::map<std::string, std::string> result;
    for (const auto& bucket : dict)
        result[ToUTF8(bucket.GetKey())] = ToUTF8(bucket.GetValue());
    return result;
}

// A null encoding leaves it to the reader to find out the encoding. The result is that of
// ReadDictionary, and the table may hold entries even when it is false.
template <class Dict> bool ReadFrom(const GBuffer& bytes, GEncoding* encoding, Dict& dict)
{
    GMemoryInStream input(bytes);
    GBin2TextStream reader(input, encoding);
    return ReadDictionary(dict, reader);
}

bool ReadUTF8(const std::string& text, ByteDict& dict)
{
    return ReadFrom(GBuffer(text.data(), static_cast<int>(text.size())), GUTF8Encoding::GetInstance(), dict);
}
} // namespace

// Every value goes out and comes back; line breaks of any form come back as
// the platform line end (LF here).
TEST(DictionaryText, RoundTripKeepsEveryEscapedCharacter)
{
    // The expected text differs from the value just where a line break is not already a single LF.
    struct Case
    {
        const char* value;
        const char* expected;
    };
    // LF CR counts as one break, and "\n\r\n" comes back as two. A backslash followed by "n" has
    // to stay two characters, which works because the backslash itself is escaped. The "e" after
    // \x9F is written as \x65, as a plain "e" is a hex digit and would be read as part of the
    // escape.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"tab\there", "tab\there"},
        {"quote \" inside", "quote \" inside"},
        {"back\\slash", "back\\slash"},
        {"two \\\\ back", "two \\\\ back"},
        {"single ' quote", "single ' quote"},
        {"cr lf\r\nend", "cr lf\nend"},
        {"lone lf\nend", "lone lf\nend"},
        {"lone cr\rend", "lone cr\nend"},
        {"lf cr\n\rend", "lf cr\nend"},
        {"three\n\r\nlines", "three\n\nlines"},
        {"\\n is not a line end", "\\n is not a line end"},
        {"ends in backslash\\", "ends in backslash\\"},
        {"Gr\xC3\xBC\xC3\x9F\x65 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC",
         "Gr\xC3\xBC\xC3\x9F\x65 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC"},
        {"  leading and trailing blanks  ", "  leading and trailing blanks  "},
    };
    GEncoding* const encodings[] = {GUnicodeEncoding::GetInstance(), GUTF8Encoding::GetInstance()};
    for (GEncoding* encoding : encodings)
    {
        TextDict source;
        // The running number makes the keys distinct. The quotes, the tab and the backslash around
        // it put keys through the same escaping as values.
        int n = 0;
        for (const Case& c : cases)
            source.Set(U8(("key \"" + std::to_string(n++) + "\"\t\\").c_str()), U8(c.value));
        const GBuffer bytes =
            WriteText(encoding, true, [&](GText2BinStream& w) { WriteDictionary(source, w); });

        TextDict back;
        ASSERT_TRUE(ReadFrom(bytes, encoding, back)) << ToStd(encoding->GetName());
        ASSERT_EQ(back.GetCount(), n);
        // Counting again from 0 rebuilds the same keys, which pairs each case with its own entry.
        n = 0;
        for (const Case& c : cases)
        {
            const GString* value = back.FindValue(U8(("key \"" + std::to_string(n++) + "\"\t\\").c_str()));
            ASSERT_NE(value, nullptr) << c.value;
            EXPECT_EQ(ToUTF8(*value), c.expected) << ToStd(encoding->GetName());
        }
    }
}

TEST(DictionaryText, WrittenLayoutIsOneEntryPerLine)
{
    ByteDict source;
    source.Set(GBuffer("Key"), U8("a\tb\r\nc\"d\\e'f"));
    const GBuffer bytes = WriteText(GUTF8Encoding::GetInstance(), true,
                                    [&](GText2BinStream& w) { WriteDictionary(source, w); });
    // The tab becomes \t, the CR LF pair a single \n, and the quote and the backslash each get a
    // backslash in front. The apostrophe is written as it is, though the reader also accepts it
    // escaped.
    EXPECT_EQ(ToStd(bytes), "#BEGINDICT\n\"Key\" \"a\\tb\\nc\\\"d\\\\e'f\"\n#ENDDICT\n");

    ByteDict empty;
    const GBuffer emptyBytes =
        WriteText(GUTF8Encoding::GetInstance(), true, [&](GText2BinStream& w) { WriteDictionary(empty, w); });
    EXPECT_EQ(ToStd(emptyBytes), "#BEGINDICT\n#ENDDICT\n");
    ByteDict back;
    // The stale entry shows that a block without entries still counts as complete and replaces
    // what the table held.
    back.Set(GBuffer("stale"), U8("x"));
    EXPECT_TRUE(ReadFrom(emptyBytes, GUTF8Encoding::GetInstance(), back));
    EXPECT_EQ(back.GetCount(), 0);
}

// The mark lets a reader recognise UTF-16 without being told. UTF-8 text starts directly with the
// block.
TEST(DictionaryText, UTF16WriterStartsWithMarkAndUTF8WithNone)
{
    ByteDict source;
    source.Set(GBuffer("k"), U8("v"));
    const GBuffer wide = WriteText(GUnicodeEncoding::GetInstance(), true,
                                   [&](GText2BinStream& w) { WriteDictionary(source, w); });
    // Stops the test when there are too few bytes for the four lookups below.
    ASSERT_GE(wide.GetLength(), 4);
    EXPECT_EQ(static_cast<unsigned char>(wide.GetData()[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(wide.GetData()[1]), 0xFE);
    // "#" is U+0023, so in little-endian order its low byte comes first and a zero follows.
    EXPECT_EQ(wide.GetData()[2], '#');
    EXPECT_EQ(wide.GetData()[3], 0);

    const GBuffer narrow = WriteText(GUTF8Encoding::GetInstance(), true,
                                     [&](GText2BinStream& w) { WriteDictionary(source, w); });
    EXPECT_EQ(narrow.GetData()[0], '#');
    ByteDict detected;
    // Without a mark and without an encoding given, this plain ASCII text is still read.
    EXPECT_TRUE(ReadFrom(narrow, nullptr, detected));
    EXPECT_EQ(Contents(detected), (std::map<std::string, std::string>{{"k", "v"}}));
}

// Covers three inputs: big-endian with a mark and the encoding given, the same left to detection,
// and little-endian without a mark, where the given encoding has to be enough.
TEST(DictionaryText, BigEndianAndUnmarkedUTF16AreRead)
{
    const std::string text = "#BEGINDICT\n\"k\xC3\xA9y\" \"v\xE2\x82\xACl\"\n#ENDDICT\n";
    const GBuffer little = Encode(text, GUnicodeEncoding::GetInstance());
    GBuffer big = Bytes({0xFE, 0xFF});
    // Swaps the two bytes of each unit behind the big-endian mark. The euro sign, AC 20 in the
    // little-endian text, becomes 20 AC.
    for (int i = 0; i + 1 < little.GetLength(); i += 2)
    {
        big += little.GetData()[i + 1];
        big += little.GetData()[i];
    }
    const std::map<std::string, std::string> expected{{"k\xC3\xA9y", "v\xE2\x82\xACl"}};
    TextDict fromBig;
    EXPECT_TRUE(ReadFrom(big, GUnicodeEncoding::GetInstance(), fromBig));
    EXPECT_EQ(Contents(fromBig), expected);
    TextDict fromDetectedBig;
    EXPECT_TRUE(ReadFrom(big, nullptr, fromDetectedBig));
    EXPECT_EQ(Contents(fromDetectedBig), expected);
    TextDict fromUnmarked;
    EXPECT_TRUE(ReadFrom(little, GUnicodeEncoding::GetInstance(), fromUnmarked));
    EXPECT_EQ(Contents(fromUnmarked), expected);
}

// What the reader accepts and what makes a block broken.
TEST(DictionaryText, ReaderToleranceRules)
{
    // The entries are checked for broken blocks too: those read before the break stay in the
    // table, and the false result is what tells the caller that the block is incomplete.
    struct Case
    {
        const char* name;
        const char* text;
        bool complete;
        std::map<std::string, std::string> entries;
    };
    // Blank lines are accepted before the first entry and before the end marker, but one between
    // two entries breaks the block. What follows a value on its line is ignored, while a stray
    // word on a line of its own is not. A key and its value must share a line, yet a quoted value
    // may itself contain a line end. Unknown escapes such as \q keep their backslash.
    const std::vector<Case> cases = {
        {"plain", "#BEGINDICT\n\"a\" \"1\"\n\"b\" \"2\"\n#ENDDICT\n", true, {{"a", "1"}, {"b", "2"}}},
        {"CR line ends", "#BEGINDICT\r\"a\" \"1\"\r\"b\" \"2\"\r#ENDDICT\r", true, {{"a", "1"}, {"b", "2"}}},
        {"CR LF line ends", "#BEGINDICT\r\n\"a\" \"1\"\r\n#ENDDICT\r\n", true, {{"a", "1"}}},
        {"blank lines before the block", "\n\n  \t\n#BEGINDICT\n\"a\" \"1\"\n#ENDDICT", true, {{"a", "1"}}},
        {"text before the first entry",
         "#BEGINDICT comment here\nmore text\n\"a\" \"1\"\n#ENDDICT\n",
         true,
         {{"a", "1"}}},
        {"blank lines after the begin marker", "#BEGINDICT\n\n\n\"a\" \"1\"\n#ENDDICT\n", true, {{"a", "1"}}},
        {"indented entries", "#BEGINDICT\n  \t\"a\"\t \"1\"\n #ENDDICT\n", true, {{"a", "1"}}},
        {"repeated key: last wins", "#BEGINDICT\n\"a\" \"1\"\n\"a\" \"2\"\n#ENDDICT\n", true, {{"a", "2"}}},
        {"text after the value",
         "#BEGINDICT\n\"a\" \"1\" trailing \"x\" \"y\"\n#ENDDICT\n",
         true,
         {{"a", "1"}}},
        {"text after the end marker", "#BEGINDICT\n\"a\" \"1\"\n#ENDDICT and more\n", true, {{"a", "1"}}},
        {"blank lines before the end marker", "#BEGINDICT\n\"a\" \"1\"\n\n\n#ENDDICT\n", true, {{"a", "1"}}},
        {"raw line end inside a value", "#BEGINDICT\n\"a\" \"1\n2\"\n#ENDDICT\n", true, {{"a", "1\n2"}}},
        {"escaped apostrophe and unknown escape",
         "#BEGINDICT\n\"a\" \"it\\'s \\r\\q\"\n#ENDDICT\n",
         true,
         {{"a", "it's \\r\\q"}}},
        {"empty key and value", "#BEGINDICT\n\"\" \"\"\n#ENDDICT\n", true, {{"", ""}}},
        {"blank line inside the block",
         "#BEGINDICT\n\"a\" \"1\"\n\n\"b\" \"2\"\n#ENDDICT\n",
         false,
         {{"a", "1"}}},
        {"value on the next line", "#BEGINDICT\n\"a\"\n\"1\"\n#ENDDICT\n", false, {}},
        {"missing value", "#BEGINDICT\n\"a\" \"1\"\n\"b\"\n#ENDDICT\n", false, {{"a", "1"}}},
        {"unclosed value", "#BEGINDICT\n\"a\" \"1\"\n\"b\" \"2\n#ENDDICT\n", false, {{"a", "1"}}},
        {"unclosed key", "#BEGINDICT\n\"a\" \"1\"\n\"b\n", false, {{"a", "1"}}},
        {"backslash at the very end", "#BEGINDICT\n\"a\" \"1\"\n\"b\" \"2\\", false, {{"a", "1"}}},
        {"stray word after an entry", "#BEGINDICT\n\"a\" \"1\"\nstray\n#ENDDICT\n", false, {{"a", "1"}}},
        {"missing end marker", "#BEGINDICT\n\"a\" \"1\"\n", false, {{"a", "1"}}},
        {"end marker glued to text", "#BEGINDICT\n\"a\" \"1\"\n#ENDDICTX\n", false, {{"a", "1"}}},
        {"no begin marker", "\"a\" \"1\"\n#ENDDICT\n", false, {}},
        {"other begin marker", "#BEGINPREFS\n#ENDDICT\n", false, {}},
        {"text before the begin marker", "junk #BEGINDICT\n#ENDDICT\n", false, {}},
        {"empty input", "", false, {}},
    };
    for (const Case& c : cases)
    {
        ByteDict dict;
        // This entry is in none of the expected results, so each case also shows that the table is
        // emptied first, even when the input is empty or has no begin marker.
        dict.Set(GBuffer("old"), U8("entry"));
        EXPECT_EQ(ReadUTF8(c.text, dict), c.complete) << c.name;
        EXPECT_EQ(Contents(dict), c.entries) << c.name;
    }
}

// The position belongs to the reader, not to a single call. ReadDictionary must not read past its
// own end marker in a way that loses the next block, so one stream can hold several in a row.
TEST(DictionaryText, ReaderStopsAfterTheBlock)
{
    const GBuffer bytes("#BEGINDICT\n\"a\" \"1\"\n#ENDDICT\n#BEGINDICT\n\"b\" \"2\"\n#ENDDICT\n");
    GMemoryInStream input(bytes);
    GBin2TextStream reader(input, GUTF8Encoding::GetInstance());
    TextDict first;
    TextDict second;
    TextDict third;
    EXPECT_TRUE(ReadDictionary(first, reader));
    EXPECT_TRUE(ReadDictionary(second, reader));
    // Nothing is left after the second block, which gives false just like an empty input.
    EXPECT_FALSE(ReadDictionary(third, reader));
    EXPECT_EQ(Contents(first), (std::map<std::string, std::string>{{"a", "1"}}));
    EXPECT_EQ(Contents(second), (std::map<std::string, std::string>{{"b", "2"}}));
}

// The value has 3003 characters, more than 6000 bytes in UTF-16, so it cannot pass through small
// buffers in one go. The characters that need escaping come last, after the long run.
TEST(DictionaryText, LongValuesCrossTheReadersPieces)
{
    std::string longValue;
    for (int i = 0; i < 3000; ++i)
        longValue += static_cast<char>('a' + i % 26);
    longValue += "\"\\\t";
    TextDict source;
    source.Set(U8("long"), U8(longValue.c_str()));
    const GBuffer bytes = WriteText(GUnicodeEncoding::GetInstance(), true,
                                    [&](GText2BinStream& w) { WriteDictionary(source, w); });
    TextDict back;
    // No encoding is given, so the byte-order mark has to be recognised before the long value is
    // read.
    ASSERT_TRUE(ReadFrom(bytes, nullptr, back));
    EXPECT_EQ(ToUTF8(*back.FindValue(U8("long"))), longValue);
}
