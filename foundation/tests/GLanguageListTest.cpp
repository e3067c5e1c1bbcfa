// The language list: records of string files, display names in the selected
// script, and its cache file.

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GStringManager.h"
#include "support/EnvironmentScope.h"
#include "support/NobodyChild.h"
#include "support/PrefsTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/StringManagerTestSupport.h"

using namespace prefstest;

namespace
{
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PrefsEnvironment);

// UTF-16 little-endian bytes of a UTF-8 text, with the byte-order mark.
std::string Utf16(const std::string& utf8)
{
    const GBuffer bytes = Encode(utf8, GUnicodeEncoding::GetInstance());
    // The mark contains no zero byte, so building a std::string from the literal keeps both its
    // bytes.
    return std::string("\xFF\xFE") + ToStd(bytes);
}

// Restarts the string manager before and after a test, because reading a string file also loads
// its texts into that shared manager. Without this, the German texts of one test could still be
// present in the next.
class LanguageListTest : public ::testing::Test
{
protected:
    void SetUp() override { Restart(); }
    void TearDown() override { Restart(); }
    static void Restart() { string_manager_test::RestartWithLanguageNames(false); }
    GPathName Write(const std::string& name, const std::string& bytes)
    {
        return string_manager_test::WriteInto(mFolder, name, bytes);
    }
    ScratchFolder mFolder;
};

TEST_F(LanguageListTest, RecordsOfStringFiles)
{
    // Text 921032 becomes the name in Roman script and 921033 the name in Japanese script. Text 1
    // is an ordinary string that shows whether the table itself was loaded.
    const GPathName german = Write("de.lng", "StringTable deDE UTF8Encoding\nString 921032, \"German\"\n"
                                             "String 921033, \"Doitsugo\"\nString 1, \"eins\"\n");
    const GPathName empty = Write("none.lng", "nothing here\n");
    GLanguageList list;
    list.SetNameScript(GLanguageList::kRomanScript);

    // The record is checked before another file is added, so the checks do not depend on the
    // reference outlasting a change to the list.
    const GLanguageInfo& info = list.GetInfoForFile(german);
    EXPECT_EQ(ToUTF8(info.GetLanguageID()), "deDE");
    EXPECT_EQ(ToUTF8(info.GetNameRomanRef()), "German");
    EXPECT_EQ(ToUTF8(info.GetNameJapaneseRef()), "Doitsugo");
    EXPECT_EQ(ToUTF8(GStringManager::GetString(GString("deDE"), 1)), "eins") << "the file's texts are loaded";

    // A known file is not read again, even when it changed.
    Write("de.lng", "StringTable frFR UTF8Encoding\n");
    EXPECT_EQ(ToUTF8(list.GetInfoForFile(german).GetLanguageID()), "deDE");
    EXPECT_EQ(list.GetCount(), 1);

    // A readable file without a table still gets a record, with an empty language ID, and raises
    // the count from 1 to 2.
    EXPECT_TRUE(list.GetInfoForFile(empty).GetLanguageID().IsEmpty()) << "a file without a table";
    EXPECT_EQ(list.GetCount(), 2);
    // A file that cannot be read throws and must leave no half-made record, so the count stays at
    // 2.
    EXPECT_THROW(list.GetInfoForFile(PathOf(mFolder / "absent.lng")), GException);
    EXPECT_EQ(list.GetCount(), 2);

    // The lookup from code to name. Italian has neither a record nor a built-in text here, and
    // script 7 is neither of the two known scripts; both give an empty name, not an error.
    const struct
    {
        int mScript;
        const char* mCode;
        const char* mName;
    } kNames[] = {
        {GLanguageList::kRomanScript, "deDE", "German"},
        {GLanguageList::kJapaneseScript, "deDE", "Doitsugo"},
        {GLanguageList::kRomanScript, "enUS", "English"}, // no record: the built-in text
        {GLanguageList::kJapaneseScript, "enUS", "English"},
        {GLanguageList::kRomanScript, "itIT", ""},
        {7, "deDE", ""},
    };
    for (const auto& c : kNames)
    {
        list.SetNameScript(c.mScript);
        // The old content shows that a failed lookup empties the result instead of leaving it
        // alone.
        GString name("stale");
        list.GetLanguageName(GString(c.mCode), name);
        EXPECT_EQ(ToUTF8(name), c.mName) << c.mScript << " " << c.mCode;
    }

    // The reverse lookup considers only names in the selected script: "Doitsugo" finds deDE under
    // the Japanese script and nothing under the Roman one. The built-in English name works in this
    // direction too.
    const struct
    {
        int mScript;
        const char* mName;
        const char* mCode;
    } kByName[] = {
        {GLanguageList::kRomanScript, "German", "deDE"},
        {GLanguageList::kRomanScript, "Doitsugo", ""},
        {GLanguageList::kJapaneseScript, "Doitsugo", "deDE"},
        {GLanguageList::kRomanScript, "English", "enUS"},
        {7, "German", ""},
    };
    for (const auto& c : kByName)
    {
        list.SetNameScript(c.mScript);
        GString code("stale");
        list.FindLanguageIDByName(GString(c.mName), code);
        EXPECT_EQ(ToUTF8(code), c.mCode) << c.mScript << " " << c.mName;
    }
    // The loop above ends with script 7, under which "German" is not found, so the Roman script is
    // selected again before FindByName.
    list.SetNameScript(GLanguageList::kRomanScript);
    EXPECT_NE(list.FindByLanguageID(GString("deDE")), nullptr);
    EXPECT_EQ(list.FindByLanguageID(GString("frFR")), nullptr);
    EXPECT_NE(list.FindByName(GString("German")), nullptr);
}

TEST_F(LanguageListTest, CacheFileRoundTrip)
{
    // The test itself does not make the prefs folder, so writing the cache has to create it.
    const std::string cache = mFolder / "prefs/Languages.dat";
    const GPathName german =
        Write("de.lng", "StringTable deDE UTF8Encoding\nString 921032, \"German\"\n"
                        "String 921033, \"\xE3\x83\x89\xE3\x82\xA4\xE3\x83\x84\xE8\xAA\x9E\"\n");
    {
        // Allocated on the heap because SetInstance takes the list over; replacing it by null
        // destroys it, and the destructor writes the cache.
        auto* list = new GLanguageList;
        list->SetCacheFile(PathOf(cache));
        list->GetInfoForFile(german);
        GLanguageList::SetInstance(list);
        GLanguageList::SetInstance(nullptr); // writes the cache
    }
    const std::string written = ReadFile(cache);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    struct stat status = {};
    ASSERT_EQ(::stat(cache.c_str(), &status), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A new list knows the file from the cache without reading it.
    std::ofstream(mFolder / "de.lng", std::ios::trunc) << "changed\n";
    GLanguageList again;
    again.SetCacheFile(PathOf(cache));
    // The record is present as soon as the cache file is set, before a string file is asked for.
    ASSERT_EQ(again.GetCount(), 1);
    const GLanguageInfo& info = again.GetInfoForFile(german);
    // The string file now holds only "changed", so this ID can come from nowhere but the cache.
    EXPECT_EQ(ToUTF8(info.GetLanguageID()), "deDE");
    EXPECT_EQ(ToUTF8(info.GetNameJapaneseRef()), "\xE3\x83\x89\xE3\x82\xA4\xE3\x83\x84\xE8\xAA\x9E");
    EXPECT_EQ(info.GetPath(), german);
}

TEST_F(LanguageListTest, CacheBlocksMissingAKeyArePassedOver)
{
    // A complete block has these four keys. The paths need not exist, because loading a cache does
    // not read the string files it names.
    const std::string block1 =
        "#BEGINDICT\n\"PathName_Native\" \"/a.lng\"\n\"LanguageID\" \"deDE\"\n"
        "\"LanguageNameRomanScript\" \"German\"\n\"LanguageNameJapaneseScript\" \"D\"\n"
        "#ENDDICT\n";
    // Well formed, but without the Japanese name: this block alone is dropped and reading goes on,
    // so the first list ends up with deDE and itIT.
    const std::string block2 = "#BEGINDICT\n\"PathName_Native\" \"/b.lng\"\n\"LanguageID\" \"frFR\"\n"
                               "\"LanguageNameRomanScript\" \"French\"\n#ENDDICT\n";
    const std::string block3 =
        "#BEGINDICT\n\"PathName_Native\" \"/c.lng\"\n\"LanguageID\" \"itIT\"\n"
        "\"LanguageNameRomanScript\" \"Italian\"\n\"LanguageNameJapaneseScript\" \"I\"\n"
        "#ENDDICT\n";
    // Unlike a missing key, this breaks the format itself and ends the reading: block3 after it is
    // lost and one record remains.
    const std::string broken = "#BEGINDICT\n\"PathName_Native\"\n#ENDDICT\n"; // a key without a value
    Write("three.dat", Utf16(block1 + block2 + block3));
    Write("broken.dat", Utf16(block1 + broken + block3));

    GLanguageList three;
    three.SetCacheFile(PathOf(mFolder / "three.dat"));
    EXPECT_EQ(three.GetCount(), 2);
    EXPECT_NE(three.FindByLanguageID(GString("itIT")), nullptr);
    EXPECT_EQ(three.FindByLanguageID(GString("frFR")), nullptr);

    GLanguageList broke;
    broke.SetCacheFile(PathOf(mFolder / "broken.dat"));
    EXPECT_EQ(broke.GetCount(), 1) << "the records before the broken block";

    GLanguageList missing;
    missing.SetCacheFile(PathOf(mFolder / "missing.dat"));
    // A missing cache file is no error; the list just starts empty.
    EXPECT_EQ(missing.GetCount(), 0);
}

// A cache that cannot be written leaves the old file and does not throw.
TEST_F(LanguageListTest, UnwritableCacheKeepsTheOldFile)
{
    const GPathName german = Write("de.lng", "StringTable deDE UTF8Encoding\n");
    ::mkdir((mFolder / "ro").c_str(), 0700);
    const std::string cache = mFolder / "ro/Languages.dat";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the folder changes owner and becomes read-only.
    std::ofstream(cache) << "old";
    // Root writes into read-only folders: the list works as "nobody".
    nobody_child::GiveTreeToNobody(mFolder.Path());
    ::chmod((mFolder / "ro").c_str(), 0500);
    // The child's result tells the failures apart: 3 means the permissions were not as intended,
    // so nothing was tested, 1 means the cache changed, and 0 means it was kept.
    const int code = nobody_child::RunAsNobody(
        [&]
        {
            // The string file is readable, only the cache's folder is not writable.
            if (::access((mFolder / "de.lng").c_str(), R_OK) != 0 ||
                ::access((mFolder / "ro").c_str(), W_OK) == 0)
                return 3;
            {
                // The inner block destroys the list, and so attempts the write, before the file is
                // compared.
                GLanguageList list;
                list.SetCacheFile(PathOf(cache));
                list.GetInfoForFile(german);
            }
            return ReadFile(cache) == "old" ? 0 : 1;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(cache), "old");
}

// The same where a folder stands in the cache file's place (also for root).
TEST_F(LanguageListTest, CacheThatCannotReplaceAFolderLeavesIt)
{
    const GPathName german = Write("de.lng", "StringTable deDE UTF8Encoding\n");
    const std::string cache = mFolder / "Languages.dat";
    ::mkdir(cache.c_str(), 0700);
    {
        GLanguageList list;
        list.SetCacheFile(PathOf(cache));
        list.GetInfoForFile(german);
        // An explicit write reports its failure, while the destructor's attempt must not throw.
        EXPECT_THROW(list.WriteCache(), GException);
    } // the destructor's write fails quietly
    struct stat status = {};
    ASSERT_EQ(::stat(cache.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    int entries = 0;
    for (GFileSystemIterator it(PathOf(mFolder.Path()), -1, 0); it != GFileSystemIterator::GetEnd(); ++it)
        ++entries;
    // The two entries are de.lng and the folder Languages.dat. The count comes after both failed
    // writes, so a leftover from either would make it at least three.
    EXPECT_EQ(entries, 2) << "no temporary file is left behind";
}

TEST_F(LanguageListTest, NameScriptFollowsThePreferredLanguage)
{
    EnvironmentScope language("LANGUAGE", "ja_JP");
    // Each check builds a new list, so the script follows the environment at that moment.
    EXPECT_EQ(GLanguageList().GetNameScript(), GLanguageList::kJapaneseScript);
    ::setenv("LANGUAGE", "de_DE:ja", 1);
    // The first language in the colon-separated value decides: "ja" in second place does not
    // select the Japanese script.
    EXPECT_EQ(GLanguageList().GetNameScript(), GLanguageList::kRomanScript);
}
} // namespace
