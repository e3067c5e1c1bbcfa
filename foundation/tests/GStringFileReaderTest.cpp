// String files: the reader's grammar on memory input, then real files read
// into the string manager.

#include <fstream>
#include <string>
#include <vector>

#include "foundation/errors/GException.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/prefs/GStringFileReader.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"
#include "support/PrefsTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/StringManagerTestSupport.h"

using namespace prefstest;

namespace
{
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PrefsEnvironment);

// Records every entry as "language id=text;" with control characters shown.
class RecordingReader : public GStringFileReaderBase
{
public:
    // The path stays empty because ParseText hands the reader an open stream and no file is
    // opened.
    RecordingReader() : GStringFileReaderBase(GPathName()) {}
    std::string mEntries;
    std::vector<std::string> mEncodings;
    int mTables = 0;

protected:
    // Called once for each table header, even when the table has no entries, so mEncodings gets
    // one item per table.
    void BeginTable() override
    {
        ++mTables;
        mEncodings.push_back(mEncoding != nullptr ? ToStd(mEncoding->GetName()) : "none");
    }
    void AddString(int id, const GString& text) override
    {
        std::string shown;
        // Going byte by byte is fine for UTF-8: the bytes of a multi-byte character are all 0x80
        // or above and can't be mistaken for a line end or tab.
        for (char c : ToUTF8(text))
        {
            if (c == '\n')
                shown += "<LF>";
            else if (c == '\t')
                shown += "<TAB>";
            else
                shown += c;
        }
        // mLanguage holds the code and not the header's word, so a table headed "English" is
        // recorded as "enUS".
        mEntries += ToUTF8(mLanguage) + " " + std::to_string(id) + "=" + shown + ";";
    }
};

// The caller passes the reader in so that it can still ask for the language, encodings and table
// count after the parse.
std::string ParseText(const GBuffer& bytes, RecordingReader& reader)
{
    GMemoryInStream memory(bytes);
    GBufferedInStreamDecorator buffered(memory, 4096);
    reader.Parse(buffered);
    return reader.mEntries;
}

// Uses a new reader for each text, so no entries or ids carry over from one grammar case to the
// next.
std::string ParseText(const std::string& utf8)
{
    RecordingReader reader;
    return ParseText(GBuffer(utf8.data(), static_cast<int>(utf8.size())), reader);
}

struct GrammarCase
{
    const char* mName;
    // Several texts leave out EndStringTable on purpose, since the end of the input also ends a
    // table.
    const char* mText;
    // The entries joined in the order they were delivered; empty when no table is found.
    const char* mExpected;
};

// Ids: "Next," gives 1 after a header and otherwise the last id plus one, so 500 leads to 501 and
// -7 to -6. A number stops at the first other character, so "12abc" gives 12 and "abc" gives 0.
// "Next" without its comma is an ordinary word and gives 0 as well. The largest int, 2147483647,
// is kept, but the "Next," after it would overflow, so that entry is dropped, as is the one with
// twenty digits.
const GrammarCase kGrammar[] = {
    {"next after header and after 500",
     "StringTable English WinAnsiEncoding\nString Next, \"a\"\nString 500, \"b\"\nString Next, \"c\"\n"
     "EndStringTable\nStringTable deDE UTF8Encoding\nString Next, \"d\"\nEndStringTable\n",
     "enUS 1=a;enUS 500=b;enUS 501=c;deDE 1=d;"},
    {"id words",
     "StringTable enUS WinAnsiEncoding\nString 12abc \"a\"\nString abc \"b\"\nString Next \"c\"\n"
     "String -7, \"d\"\nString Next, \"e\"\nEndStringTable\n",
     "enUS 12=a;enUS 0=b;enUS 0=c;enUS -7=d;enUS -6=e;"},
    {"comment after text, second text on a line ignored",
     "StringTable enUS WinAnsiEncoding\nString 1, \"kept\" // not this\nString 2, \"one\" "
     "\"two\"\nEndStringTable\n",
     "enUS 1=kept;enUS 2=one;"},
    {"continuation lines",
     "StringTable enUS WinAnsiEncoding\nString 1, \"a\"\n   \"b\"\n\t\"c\"\nString 2, \"z\"\n",
     "enUS 1=abc;enUS 2=z;"},
    {"empty line ends the entry; the third text then ends the table",
     "StringTable enUS WinAnsiEncoding\nString 1, \"a\"\n  \"b\"\n\n  \"c\"\nString 2, \"lost\"\n"
     "StringTable frFR WinAnsiEncoding\nString 3, \"x\"\n",
     "enUS 1=ab;frFR 3=x;"},
    {"entry without text", "StringTable enUS WinAnsiEncoding\nString 7,\nString 8, \"x\"\n",
     "enUS 7=;enUS 8=x;"},
    {"ifdef of the platform symbol",
     "StringTable enUS WinAnsiEncoding\n#ifdef KT_OS_LINUX\nString 1, \"linux\"\n#endif\n"
     "String 2, \"after\"\n",
     "enUS 1=linux;enUS 2=after;"},
    {"ifdef of other platforms, nested blocks skipped",
     "StringTable enUS WinAnsiEncoding\n#ifdef KT_OS_MACOSX\nString 1, \"mac\"\n  #ifdef KT_OS_LINUX\n"
     "String 2, \"inner\"\n  #endif\n\nString 3, \"mac too\"\n#endif\n#ifdef WIN\nString 4, \"win\"\n#endif\n"
     "String 5, \"after\"\n",
     "enUS 5=after;"},
    {"ifndef",
     "StringTable enUS WinAnsiEncoding\n#ifndef KT_OS_LINUX\nString 1, \"no\"\n#endif\n#ifndef WIN\n"
     "String 2, \"yes\"\n#endif\n#endif stray endif is passed\nString 3, \"end\"\n",
     "enUS 2=yes;enUS 3=end;"},
    {"other directives end the table",
     "StringTable enUS WinAnsiEncoding\nString 1, \"a\"\n#else\nString 2, \"b\"\nStringTable frFR x\n"
     "#include y\nString 3, \"c\"\n",
     "enUS 1=a;"},
    {"block comments",
     "StringTable enUS WinAnsiEncoding\n/* a comment\n String 1, \"no\" */\nString 2, \"yes\"\n"
     "/*x*/ String 3, \"still comment\" */String 4, \"back\"\n",
     "enUS 2=yes;enUS 4=back;"},
    {"line comment and one-character word",
     "StringTable enUS WinAnsiEncoding\n// String 1, \"no\"\nString 2, \"yes\"\n/\nString 3, \"gone\"\n",
     "enUS 2=yes;"},
    {"language names",
     "StringTable \"Neutral\" WinAnsiEncoding\nString 1, \"n\"\nEnd\nStringTable French x\n"
     "String 2, \"f\"\nEnd\nStringTable Spanish x\nString 3, \"s\"\nEnd\nStringTable German x\n"
     "String 4, \"g\"\nEnd\nStringTable Neutral x\nString 5, \"plain\"\nEnd\n",
     "Neutral 1=n;frFR 2=f;esES 3=s;deDE 4=g;Neutral 5=plain;"},
    {"no table", "String 1, \"x\"\nEndStringTable\n", ""},
    {"text between tables; a header that ends a table starts none",
     "junk String 9 \"x\"\nStringTable enUS x\nString 1, \"a\"\nStringTable frFR x\nString 2, \"b\"\n",
     "enUS 1=a;"},
    {"escapes", "StringTable enUS UTF8Encoding\nString 1, \"a\\tb\\nc\\\"d\\\\e\\'f\\qg\"\n",
     "enUS 1=a<TAB>b<LF>c\"d\\e'f\\qg;"},
    {"raw line end inside a quoted text",
     "StringTable enUS UTF8Encoding\nString 1, \"a\nb\"\nString 2, \"c\"\n", "enUS 1=a<LF>b;enUS 2=c;"},
    {"missing endif runs to the end", "StringTable enUS x\nString 1, \"a\"\n#ifdef NONE\nString 2, \"b\"\n",
     "enUS 1=a;"},
    {"unterminated text at the end", "StringTable enUS x\nString 1, \"a\"\n \"b", "enUS 1=a;"},
    {"ids outside 32 bits are dropped",
     "StringTable enUS x\nString 2147483647, \"max\"\nString Next, \"over\"\nString 99999999999999999999, "
     "\"huge\"\n"
     "String 5, \"five\"\n",
     "enUS 2147483647=max;enUS 5=five;"},
    {"CR and CR LF line ends", "StringTable enUS x\r\nString 1, \"a\"\r  \"b\"\r\nString 2, \"c\" // x\r\n",
     "enUS 1=ab;enUS 2=c;"},
    {"String at the end of the input", "StringTable enUS x\nString 1, \"a\"\nString", "enUS 1=a;"},
};

// Some cases differ only in how a table ends. A StringTable header inside an open table ends it
// and is used up by that, so the frFR entry after it is lost. In the empty-line case the stray
// third text has already ended the table, so the same kind of header starts a new one and "frFR
// 3=x" appears. The #ifdef cases expect KT_OS_LINUX to be the defined platform symbol; on another
// platform their expected entries would differ.
TEST(GStringFileReaderTest, Grammar)
{
    for (const GrammarCase& c : kGrammar)
        EXPECT_EQ(ParseText(c.mText), c.mExpected) << c.mName;
}

TEST(GStringFileReaderTest, LanguageAndEncodingOfTables)
{
    RecordingReader reader;
    // The first table has no entries and the second names an unknown encoding. Both still count as
    // tables, and the unknown name yields no encoding but doesn't stop the parse.
    const std::string text =
        "StringTable English WinAnsiEncoding\nEnd\nStringTable jaJA Nonsense\nString 1, \"x\"\n";
    ParseText(GBuffer(text.data(), static_cast<int>(text.size())), reader);
    EXPECT_EQ(ToUTF8(reader.GetLanguage()), "jaJA") << "the last table's code";
    EXPECT_EQ(reader.mEncodings, (std::vector<std::string>{"WinAnsiEncoding", "none"}));

    // Without a header no table begins, so the language stays empty and BeginTable is not called.
    RecordingReader empty;
    ParseText(GBuffer("no tables here"), empty);
    EXPECT_TRUE(empty.GetLanguage().IsEmpty());
    EXPECT_EQ(empty.mTables, 0);
}

// The header's encoding decides how the rest of the file is decoded.
TEST(GStringFileReaderTest, EncodingsOfTheFile)
{
    {
        RecordingReader reader;
        // The UTF-8 byte order mark must be skipped, or the first word would not be recognised as
        // StringTable.
        GBuffer bytes = Bytes({0xEF, 0xBB, 0xBF});
        // The "n" after \xBC is no hex digit, so the escape ends there. A letter from a to f in
        // that place would be taken into the escape.
        bytes += GBuffer("StringTable deDE UTF8Encoding\nString 1, \"f\xC3\xBCnf\"\n");
        EXPECT_EQ(ParseText(bytes, reader), "deDE 1=f\xC3\xBCnf;");
    }
    {
        RecordingReader reader;
        // After this little-endian mark the header itself is in UTF-16 too, so the mark has to set
        // the decoding before the encoding's name can be read.
        GBuffer bytes = Bytes({0xFF, 0xFE});
        bytes += Encode("StringTable jaJA UnicodeEncoding\nString 1, \"\xE6\x97\xA5\xE6\x9C\xAC\"\n",
                        GUnicodeEncoding::GetInstance());
        EXPECT_EQ(ParseText(bytes, reader), "jaJA 1=\xE6\x97\xA5\xE6\x9C\xAC;");
    }
    {
        // No mark here, so the header's name alone decides. In WinAnsi 0x80 is the euro sign,
        // U+20AC, which is E2 82 AC in UTF-8, and 0xE9 is the letter e with an acute accent, C3
        // A9.
        RecordingReader reader;
        EXPECT_EQ(
            ParseText(GBuffer("StringTable frFR WinAnsiEncoding\nString 1, \"\x80 \xE9t\xE9\"\n"), reader),
            "frFR 1=\xE2\x82\xAC \xC3\xA9t\xC3\xA9;");
    }
}

class StringFileTest : public ::testing::Test
{
protected:
    // The manager is shared by the whole process, so it is restarted before and after each test to
    // keep texts from leaking between them.
    void SetUp() override { string_manager_test::RestartStringManager(); }
    void TearDown() override { string_manager_test::RestartStringManager(); }
    GPathName Write(const std::string& name, const std::string& bytes)
    {
        return string_manager_test::WriteInto(mFolder, name, bytes);
    }
    ScratchFolder mFolder;
};

TEST_F(StringFileTest, FilesFillTheManagersTables)
{
    // Id 10 is in both files and id 11 only in this one, which separates "replaced by the later
    // file" from "kept from the earlier file".
    const GPathName first = Write("a.lng", "StringTable English WinAnsiEncoding\nString 10, \"first\"\n"
                                           "String 11, \"only first\"\nEndStringTable\n");
    const GPathName second =
        Write("b.lng", "StringTable enUS UTF8Encoding\nString 10, \"second\"\nEndStringTable\n"
                       "StringTable \"Neutral\" UTF8Encoding\nString 12, \"neutral\"\n");
    // Registered before any file is read, so id 11 shows a file overriding a text that was already
    // there.
    const GStringTableEntry builtIn[] = {{11, "built in"}, {13, "built in 13"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", builtIn, 2, false);

    // The order of the two Parse calls matters: the second file's text for id 10 must replace the
    // first one's.
    GStringFileReader one(first);
    one.Parse();
    EXPECT_EQ(ToUTF8(one.GetLanguage()), "enUS");
    GStringFileReader two(second);
    two.Parse();
    // This file has two tables, and the reader reports the language of the last.
    EXPECT_EQ(ToUTF8(two.GetLanguage()), "Neutral");

    EXPECT_EQ(ToUTF8(GStringManager::GetString(10)), "second") << "the file read later wins";
    EXPECT_EQ(ToUTF8(GStringManager::GetString(11)), "only first") << "a file replaces a built-in text";
    // Id 12 exists only in the Neutral table, so a look-up without a language also falls back on
    // that table.
    EXPECT_EQ(ToUTF8(GStringManager::GetString(12)), "neutral");
    // The encoding is replaced together with the text: id 10 was WinAnsi after the first file and
    // is UTF-8 after the second.
    EXPECT_EQ(GStringManager::FindTable(GString("enUS"))->FindEncoding(10), GUTF8Encoding::GetInstance());

    // A file's text outranks a built-in one whichever comes first; id 11 showed the other order.
    const GStringTableEntry later[] = {{10, "built in later"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", later, 1, false);
    EXPECT_EQ(ToUTF8(GStringManager::GetString(10)), "second")
        << "a later built-in table keeps the file's text";
}

TEST_F(StringFileTest, MissingFileThrowsAndKeepsNothingHalfDone)
{
    // Creating the reader for a missing file must not throw; the failure is expected from Parse,
    // where the file is opened.
    GStringFileReader reader(GPathName(GString::FromUTF8((mFolder / "absent.lng").c_str())));
    EXPECT_THROW(reader.Parse(), GException);
    // The pointer is used without a check because a restarted manager already has an enUS table,
    // here still empty.
    EXPECT_EQ(GStringManager::FindTable(GString("enUS"))->GetCount(), 0);
}
} // namespace
