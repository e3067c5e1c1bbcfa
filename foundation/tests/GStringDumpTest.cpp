// The developer dump of every string table, driven by a settings file beside
// the program.

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/prefs/GPrefFileModule.h"
#include "foundation/prefs/GStringFileReaderBase.h"
#include "foundation/prefs/GStringManager.h"
#include "support/PrefsTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/StringManagerTestSupport.h"

using namespace prefstest;

namespace
{
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PrefsEnvironment);

// Collecting into a set gives sorted names, so the literal lists below need not follow the order
// in which the folder is read. The order is by byte, with upper case ahead of lower case:
// "__StringFile_Neutral_0.lng" comes before "__StringFile_deDE_0.lng".
std::vector<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (GFileSystemIterator it(PathOf(folder), -1, 0); it != GFileSystemIterator::GetEnd(); ++it)
        names.insert(ToUTF8(it.GetCurrent()->GetName()));
    return std::vector<std::string>(names.begin(), names.end());
}

// Rebuilds the time part of a run folder's name: day, month, year, an underscore, hour and minute,
// all in UTC. That is 13 characters for a four-digit year, well within the 32-byte buffer.
std::string RunStamp(std::time_t when)
{
    std::tm utc = {};
    ::gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%d%m%Y_%H%M", &utc);
    return text;
}

// Reads a dumped file back: "id=text;" per entry, and the header's words.
class BackReader : public GStringFileReaderBase
{
public:
    explicit BackReader(const std::string& path) : GStringFileReaderBase(PathOf(path)) {}
    std::string mEntries;
    std::string mEncodingName;

protected:
    // mEncoding is null when the header names no known encoding, so the null check has to come
    // before the name is read.
    void BeginTable() override
    {
        mEncodingName = mEncoding != nullptr ? ToStd(mEncoding->GetName()) : "none";
    }
    // Entries are appended in file order, so comparing mEntries also checks the order in which the
    // dump wrote them.
    void AddString(int id, const GString& text) override
    {
        mEntries += std::to_string(id) + "=" + ToUTF8(text) + ";";
    }
};

class StringDumpTest : public ::testing::Test
{
protected:
    // Only the "bin" folder is created. "bin/program" is just a path, enough for the manager to
    // derive the folder beside the program. The restart leaves out the foundation's own messages,
    // which the exact file lists and contents below rely on.
    void SetUp() override
    {
        ::mkdir((mFolder / "bin").c_str(), 0700);
        GFileSystem::SetSpecialFolder(-5, PathOf(mFolder / "bin/program"));
        string_manager_test::RestartStringManager();
    }
    // The special folder, the prefix and the tables are shared by the whole process, so each is
    // put back. The messages are registered after the restart so that they land in the fresh
    // manager.
    void TearDown() override
    {
        GFileSystem::RemoveSpecialFolder(-5);
        GStringManager::SetDumpFilePrefix(GString());
        string_manager_test::RestartStringManager();
        RegisterFoundationMessages();
    }
    std::string Settings() const { return mFolder / "bin/VelmoraStringFiles.prefs"; }

    ScratchFolder mFolder;
};

TEST_F(StringDumpTest, NothingWithoutTheSettingsFile)
{
    GPathName settings;
    // The answer is false, yet the path that was looked for is still filled in, as the next check
    // shows.
    EXPECT_FALSE(GStringManager::FindDumpSettingsFile(settings));
    EXPECT_EQ(settings, PathOf(Settings()));
    GStringManager::DumpUsedStrings(GString("Server"));
    // Without settings the dump leaves no trace: neither a settings file nor a "StringFiles"
    // folder appears.
    EXPECT_EQ(Names(mFolder / "bin"), std::vector<std::string>{});

    // A folder of that name is not the settings file.
    ::mkdir(Settings().c_str(), 0700);
    EXPECT_FALSE(GStringManager::FindDumpSettingsFile(settings));
}

TEST_F(StringDumpTest, SettingsBesideAnOuterBundle)
{
    ::mkdir((mFolder / "Outer.app").c_str(), 0700);
    // The program sits in a bundle within a bundle, and the settings are expected beside the
    // outermost one. "Contents" and "Inner.app" are never created, so the search has to work from
    // the path.
    GFileSystem::SetSpecialFolder(-5, PathOf(mFolder / "Outer.app/Contents/Inner.app/program"));
    std::ofstream(mFolder / "VelmoraStringFiles.prefs") << "";
    GPathName settings;
    EXPECT_TRUE(GStringManager::FindDumpSettingsFile(settings));
    EXPECT_EQ(settings, PathOf(mFolder / "VelmoraStringFiles.prefs"));
}

TEST_F(StringDumpTest, EmptyOutputFolderDumpsBesideTheSettingsAndRemembersIt)
{
    // An empty file is enough to switch the dump on; with no OutputFolder in it, the settings
    // file's own folder is used.
    std::ofstream(Settings()) << "";
    // Given as 3, 1 on purpose: the dumped file must list them as 1, 3.
    const GStringTableEntry english[] = {{3, "three"}, {1, "one"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", english, 2, false);
    GStringManager::SetDumpFilePrefix(GString("QCVS"));

    // The clock is read on both sides of the dump because the minute may change in between. A dump
    // that starts at 10:59:59 and ends at 11:00:00 may carry either stamp, so both are accepted
    // below.
    const std::time_t before = std::time(nullptr);
    GStringManager::DumpUsedStrings(GString("Server"));
    const std::time_t after = std::time(nullptr);

    const std::vector<std::string> runs = Names(mFolder / "bin/StringFiles");
    ASSERT_EQ(runs.size(), 1u);
    const std::string pid = std::to_string(::getpid());
    EXPECT_TRUE(runs[0] == "strings from run Server UTC_" + RunStamp(before) + "_" + pid ||
                runs[0] == "strings from run Server UTC_" + RunStamp(after) + "_" + pid)
        << runs[0];
    const std::string run = mFolder / ("bin/StringFiles/" + runs[0]);
    EXPECT_EQ(Names(run), std::vector<std::string>{"QCVS__StringFile_enUS_0.lng"})
        << "no file for empty tables";
    // Compares the whole file: a WinAnsi dump has no byte order mark in front.
    EXPECT_EQ(
        ReadFile(run + "/QCVS__StringFile_enUS_0.lng"),
        "StringTable enUS WinAnsiEncoding\n\tString\t1,\t\"one\"\n\tString\t3,\t\"three\"\nEndStringTable\n");

    // A new module reads the file from disk, which shows that the dump saved the folder it chose.
    // The stored value is the parent "bin", not the "StringFiles" folder made inside it.
    GPrefFileModule settings(PathOf(Settings()), GUnicodeEncoding::GetInstance());
    EXPECT_EQ(ToUTF8(settings.Get(GBuffer("General"), GBuffer("OutputFolder"))), mFolder / "bin");
}

TEST_F(StringDumpTest, RunsPerEncodingReadBackToTheSameTexts)
{
    {
        GPrefFileModule settings(PathOf(Settings()), GUnicodeEncoding::GetInstance());
        settings.Set(GBuffer("General"), GBuffer("OutputFolder"),
                     GString::FromUTF8((mFolder / "out").c_str()));
        // The dump reads the settings from disk, so they have to be written out before it runs.
        settings.Flush();
    }
    // The ids of the two German encodings interleave: 10 and 20 in WinAnsi, 5 and 15 in Unicode.
    // Two files must come out, so entries are grouped by encoding and not by neighbouring ids.
    const GStringTableEntry winAnsi[] = {{20, "caf\xE9"}, {10, "ten"}};
    GStringManager::AddBuiltInStrings(GBuffer("deDE"), "WinAnsiEncoding", winAnsi, 2, false);
    GStringTable* german = GStringManager::GetOrCreateTable(GString("deDE"));
    // Tab, quotes, backslash and line end all have a meaning in the file's syntax, so the text
    // survives only if the writer escapes what the reader later undoes.
    german->Set(15, GString::FromUTF8("tab\there \"quoted\" back\\slash\nnext line"),
                GUnicodeEncoding::GetInstance());
    german->Set(5, GString::FromUTF8("\xE6\x97\xA5"), GUnicodeEncoding::GetInstance());
    const GStringTableEntry neutral[] = {{2000000, "Product"}};
    GStringManager::AddBuiltInStrings(GBuffer("Neutral"), "UTF8Encoding", neutral, 1, false);
    // A text that came without any encoding.
    GStringManager::GetOrCreateTable(GString("Neutral"))
        ->Set(2000001, GString(GBuffer("raw"), nullptr), nullptr);

    GStringManager::DumpUsedStrings(GString("Admin"));
    const std::vector<std::string> runs = Names(mFolder / "out/StringFiles");
    ASSERT_EQ(runs.size(), 1u);
    const std::string run = mFolder / ("out/StringFiles/" + runs[0]);
    EXPECT_EQ(Names(run),
              (std::vector<std::string>{"__StringFile_Neutral_0.lng", "__StringFile_Neutral_1.lng",
                                        "__StringFile_deDE_0.lng", "__StringFile_deDE_1.lng"}));

    // A set, because the test does not fix which of the two numbers belongs to which encoding.
    std::set<std::string> contents;
    for (const char* name : {"__StringFile_deDE_0.lng", "__StringFile_deDE_1.lng"})
    {
        BackReader reader(run + "/" + name);
        reader.Parse();
        EXPECT_EQ(ToUTF8(reader.GetLanguage()), "deDE");
        contents.insert(reader.mEncodingName + ":" + reader.mEntries);
        const std::string bytes = ReadFile(run + "/" + name);
        // Checks both directions: the UTF-16 little-endian mark is present for the Unicode file
        // and absent from the WinAnsi one.
        EXPECT_EQ(bytes.compare(0, 2, "\xFF\xFE") == 0, reader.mEncodingName == "UnicodeEncoding") << name;
    }
    EXPECT_EQ(contents,
              (std::set<std::string>{
                  "WinAnsiEncoding:10=ten;20=caf\xC3\xA9;",
                  "UnicodeEncoding:5=\xE6\x97\xA5;15=tab\there \"quoted\" back\\slash\nnext line;"}));

    // The run without an encoding sorts first; it is written in UTF-16 and
    // its header names "Unknown".
    const std::string unknown = ReadFile(run + "/__StringFile_Neutral_0.lng");
    const std::string header =
        "\xFF\xFE" + ToStd(Encode("StringTable Neutral Unknown\n", GUnicodeEncoding::GetInstance()));
    EXPECT_EQ(unknown.compare(0, header.size(), header), 0);
    BackReader neutralReader(run + "/__StringFile_Neutral_1.lng");
    neutralReader.Parse();
    EXPECT_EQ(ToUTF8(neutralReader.GetLanguage()), "Neutral");
    EXPECT_EQ(neutralReader.mEncodingName, "UTF8Encoding");
    EXPECT_EQ(neutralReader.mEntries, "2000000=Product;");
}

TEST_F(StringDumpTest, LanguageCodesNameNoOtherFolder)
{
    // Each slash in the code becomes an underscore while the dots stay, so "../../evil" gives the
    // single file name ".._.._evil".
    GStringManager::GetOrCreateTable(GString("../../evil"))->Set(1, GString("x"), nullptr);
    GStringManager::WriteAllTables(PathOf(mFolder / "dump"));
    EXPECT_EQ(Names(mFolder / "dump"), std::vector<std::string>{"__StringFile_.._.._evil_0.lng"});
    // "bin" comes from SetUp; "dump" is the only new entry, so nothing was written next to it.
    EXPECT_EQ(Names(mFolder.Path()), (std::vector<std::string>{"bin", "dump"}));
}

TEST_F(StringDumpTest, AnOutputFolderThatCannotBeMadeEndsTheDumpQuietly)
{
    // A regular file stands where the output folder should be, so no folder can be made there or
    // below it.
    std::ofstream(mFolder / "blocker") << "a file";
    {
        GPrefFileModule settings(PathOf(Settings()), GUnicodeEncoding::GetInstance());
        settings.Set(GBuffer("General"), GBuffer("OutputFolder"),
                     GString::FromUTF8((mFolder / "blocker").c_str()));
        settings.Flush();
    }
    const GStringTableEntry english[] = {{1, "one"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", english, 1, false);
    EXPECT_NO_THROW(GStringManager::DumpUsedStrings(GString("Server")));
    EXPECT_EQ(ReadFile(mFolder / "blocker"), "a file");
}
} // namespace
