// The string manager's string folder: which files belong to it, loading a
// language on its first request, the installed languages and matching the
// user's preferred languages, and look-ups from several threads while a
// language loads.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/errors/GException.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GStringManager.h"
#include "support/EnvironmentScope.h"
#include "support/PrefsTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/StringManagerTestSupport.h"

using namespace prefstest;

namespace
{
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PrefsEnvironment);

GTable<GString> Codes(std::initializer_list<const char*> codes)
{
    GTable<GString> table;
    for (const char* code : codes)
        table.Append(GString(code));
    return table;
}

// Turns the codes into plain strings, so that checks can index them and failures print readable
// text.
std::vector<std::string> Texts(const GTable<GString>& table)
{
    std::vector<std::string> texts;
    for (const GString& text : table)
        texts.push_back(ToUTF8(text));
    return texts;
}

// The entries are placed directly before EndStringTable, so each one passed in must bring its own
// line end. The language is written as given, which allows names such as "French" as well as
// codes.
std::string Table(const char* language, const std::string& entries)
{
    return std::string("StringTable ") + language + " UTF8Encoding\n" + entries + "EndStringTable\n";
}

// Each test starts from a fresh manager and language list with the
// foundation's English table, and no string folder.
class StringFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { Restart(); }
    // The order matters. Clearing alone makes GetStringFolder answer false, but the folder is
    // still used for languages asked for later. Setting empty values replaces that folder, and the
    // second clear then forgets the empty settings too. Only after that does the restart give the
    // next test a manager with no tie to this test's files.
    void TearDown() override
    {
        GStringManager::ClearStringFolder();
        GStringManager::SetStringFolder(GPathName(), GString(), 0, 0, 0);
        GStringManager::ClearStringFolder();
        Restart();
    }
    static void Restart() { string_manager_test::RestartWithLanguageNames(true); }
    GPathName Write(const std::string& name, const std::string& bytes)
    {
        return string_manager_test::WriteInto(mFolder, name, bytes);
    }
    GPathName Folder() const { return PathOf(mFolder.Path()); }
    // With these values a file belongs if its name is "QCVS", five digits from 10000 to 26999, and
    // then a part containing the language code. Files are read when a language is first asked for,
    // so tests may write them before or after this call as long as it is before that request.
    void UseFolder() { GStringManager::SetStringFolder(Folder(), GString("QCVS"), 10000, 26999, 5); }
    static std::string Text(const char* language, int id)
    {
        return ToUTF8(GStringManager::GetString(GString(language), id));
    }

    ScratchFolder mFolder;
};

TEST(StringFolderMatchTest, WhichFilesBelong)
{
    // The number is taken from the five characters after the prefix: "QCVS26999_frFR_x.lng" gives
    // 26999, the top of the range and still inside it, and the code may stand anywhere in the
    // rest. "QCVS1000.lng" has only four digits before the dot and is refused.
    const struct
    {
        const char* mName;
        const char* mPrefix;
        const char* mLanguage;
        bool mBelongs;
    } kCases[] = {
        {"QCVS10000frFR.lng", "QCVS", "frFR", true},
        {"qcvs10000frfr.lng", "QCVS", "frFR", true}, // the name in any case
        {"QCVS10000frFR.LnG", "QCVS", "frFR", true}, // the extension in any case
        {"QCVS26999_frFR_x.lng", "QCVS", "frFR", true},
        {"QCVS27000frFR.lng", "QCVS", "frFR", false}, // above the range
        {"QCVS09999frFR.lng", "QCVS", "frFR", false}, // below it
        {"QCVS10000frFR.lng", "qcvs", "frFR", false}, // the prefix is taken as given
        {"QCVS10000frFR.txt", "QCVS", "frFR", false},
        {"QCVS10000frFR", "QCVS", "frFR", false},
        {"QCVS10000deDE.lng", "QCVS", "frFR", false},
        {"QCVS10000deDE.lng", "QCVS", "", true}, // an empty code matches every language
        {"QCVS1000.lng", "QCVS", "", false},     // too short for the version
        {"QCVSabcdefrFR.lng", "QCVS", "frFR", false},
        {"XQCVS10000frFR.lng", "QCVS", "frFR", false},
    };
    for (const auto& c : kCases)
    {
        // Nothing exists under "/res/", so the match has to work from the file name alone.
        EXPECT_EQ(GStringManager::MatchesStringFile(PathOf(std::string("/res/") + c.mName),
                                                    GString(c.mPrefix), 10000, 26999, 5,
                                                    GString(c.mLanguage)),
                  c.mBelongs)
            << c.mName << " " << c.mPrefix << " " << c.mLanguage;
    }
}

TEST(StringFolderMatchTest, SystemLanguageCodes)
{
    // The two Chinese codes map to script names, the others just get a hyphen after the second
    // letter. A code too short to split, such as "x", comes back unchanged.
    const struct
    {
        const char* mCode;
        const char* mSystem;
    } kCases[] = {{"zhCN", "zh-Hans"}, {"zhTW", "zh-Hant"}, {"jaJA", "ja-JP"},
                  {"enUS", "en-US"},   {"deDE", "de-DE"},   {"x", "x"}};
    for (const auto& c : kCases)
        EXPECT_EQ(ToUTF8(GStringManager::ToSystemLanguageCode(GString(c.mCode))), c.mSystem) << c.mCode;
}

TEST_F(StringFolderTest, LanguagesLoadOnTheirFirstRequest)
{
    // Two files match deDE, and the first request must read both: id 5 comes from this one and id
    // 6 from the next.
    Write("QCVS10000deDE.lng", Table("deDE", "String 5, \"f\xC3\xBCnf\"\n"));
    Write("QCVS10001deDE_more.lng", Table("deDE", "String 6, \"sechs\"\n"));
    // The file name decides when a file is read, the header inside decides which table gets the
    // texts. Here "French" leads to the frFR table.
    Write("QCVS10000frFR.lng", Table("French", "String 5, \"cinq\"\n"));
    Write("OTHER10000esES.lng", Table("esES", "String 5, \"cinco\"\n"));
    ::mkdir((mFolder / "QCVS10000itIT.lng").c_str(), 0700);
    ::mkdir((mFolder / "sub").c_str(), 0700);
    std::ofstream(mFolder / "sub/QCVS10000esES.lng") << Table("esES", "String 5, \"cinco\"\n");
    // The "itIT" entry made above has a fitting name but is a folder, so it must not count as a
    // string file.
    UseFolder();

    EXPECT_EQ(Text("deDE", 5), "f\xC3\xBCnf");
    EXPECT_EQ(Text("deDE", 6), "sechs");
    EXPECT_EQ(GStringManager::GetLanguages().GetCount() > 0, true);

    EXPECT_TRUE(GStringManager::SetCurrentLanguage(GString("frFR")));
    EXPECT_EQ(ToUTF8(GStringManager::GetCurrentLanguage()), "frFR");
    EXPECT_EQ(ToUTF8(GStringManager::GetString(5)), "cinq");

    // Neither another prefix nor a subfolder belongs to the folder.
    EXPECT_FALSE(GStringManager::SetCurrentLanguage(GString("esES")));
    // A failed change does not keep the previous language: frFR was current, and now it is enUS.
    EXPECT_EQ(ToUTF8(GStringManager::GetCurrentLanguage()), "enUS");
    EXPECT_FALSE(GStringManager::SetCurrentLanguage(GString("itIT")));

    // A language is tried once: a file added later is not looked for.
    Write("QCVS10000esES.lng", Table("esES", "String 5, \"cinco\"\n"));
    EXPECT_FALSE(GStringManager::SetCurrentLanguage(GString("esES")));

    // Cleared, the folder is still used for languages asked for later.
    Write("QCVS10000ptBR.lng", Table("ptBR", "String 5, \"cinco (pt)\"\n"));
    GStringManager::ClearStringFolder();
    GPathName folder;
    GString prefix;
    int lowest = 0, highest = 0, digits = 0;
    // False means only that no folder is reported any more; the ptBR request that follows still
    // finds its file.
    EXPECT_FALSE(GStringManager::GetStringFolder(folder, prefix, lowest, highest, digits));
    EXPECT_EQ(Text("ptBR", 5), "cinco (pt)");
}

TEST_F(StringFolderTest, StringFolderSettings)
{
    GStringManager::SetStringFolder(Folder(), GString("QCVS"), 10000, 26999, 5);
    GPathName folder;
    GString prefix;
    int lowest = 0, highest = 0, digits = 0;
    ASSERT_TRUE(GStringManager::GetStringFolder(folder, prefix, lowest, highest, digits));
    EXPECT_EQ(folder, Folder());
    EXPECT_EQ(ToUTF8(prefix), "QCVS");
    EXPECT_EQ(lowest, 10000);
    EXPECT_EQ(highest, 26999);
    EXPECT_EQ(digits, 5);

    // A missing folder reads nothing; a relative one is an error.
    EXPECT_EQ(GStringManager::LoadMatchingFiles(PathOf(mFolder / "absent"), GString("QCVS"), 0, 99999, 5,
                                                GString()),
              0);
    // An empty path is treated like a missing folder and gives 0; it does not count as a relative
    // path, which would throw.
    EXPECT_EQ(GStringManager::LoadMatchingFiles(GPathName(), GString("QCVS"), 0, 99999, 5, GString()), 0);
    EXPECT_THROW(GStringManager::LoadMatchingFiles(GPathName("relative/folder"), GString("QCVS"), 0, 99999, 5,
                                                   GString()),
                 GException);
}

TEST_F(StringFolderTest, LoadStringFolderReadsEverythingWithATestFile)
{
    Write("QCVS10000deDE.lng", Table("deDE", "String 1, \"eins\"\n"));
    // The prefix differs from the one asked for, yet this text is expected below. It is the
    // presence of this file that changes what LoadStringFolder does: the next test has none, and
    // there the folder is remembered.
    Write("zq10000frFR.lng", Table("frFR", "String 1, \"un\"\n"));
    // 30000 lies above 26999, so id 2 must be missing from the German table even though the file
    // is in the folder.
    Write("QCVS30000deDE.lng", Table("deDE", "String 2, \"out of range\"\n"));
    GStringManager::LoadStringFolder(Folder(), GString("QCVS"), 10000, 26999, 5);

    GPathName folder;
    GString prefix;
    int lowest = 0, highest = 0, digits = 0;
    EXPECT_FALSE(GStringManager::GetStringFolder(folder, prefix, lowest, highest, digits))
        << "not remembered";
    GStringTable* german = GStringManager::FindTable(GString("deDE"));
    GStringTable* french = GStringManager::FindTable(GString("frFR"));
    ASSERT_NE(german, nullptr);
    ASSERT_NE(french, nullptr);
    EXPECT_EQ(ToUTF8(*german->Find(1)), "eins");
    // Find returns null for an id the table doesn't have, so only ids known to be present may be
    // dereferenced.
    EXPECT_EQ(german->Find(2), nullptr);
    EXPECT_EQ(ToUTF8(*french->Find(1)), "un");
}

TEST_F(StringFolderTest, LoadStringFolderWithoutTestFileRemembersIt)
{
    Write("QCVS10000deDE.lng", Table("deDE", "String 1, \"eins\"\n"));
    GStringManager::LoadStringFolder(Folder(), GString("QCVS"), 10000, 26999, 5);
    GPathName folder;
    GString prefix;
    int lowest = 0, highest = 0, digits = 0;
    ASSERT_TRUE(GStringManager::GetStringFolder(folder, prefix, lowest, highest, digits));
    EXPECT_EQ(folder, Folder());
    // Here the German text arrives through the remembered folder, on this first request for deDE.
    EXPECT_EQ(Text("deDE", 1), "eins");
}

TEST_F(StringFolderTest, InstalledLanguagesAndPreferredLanguages)
{
    Write("QCVS10000jaJA.lng", Table("jaJA", "String 921032, \"Japanese\"\n"));
    Write("QCVS10000deDE.lng", Table("deDE", "String 921032, \"German\"\n"));
    Write("QCVS10000zhTW.lng", Table("zhTW", "String 921032, \"Chinese (Traditional)\"\n"));
    UseFolder();
    // svSE has no file and no texts; a registered table alone makes a language count. It must be
    // created before the first GetLanguages call, because the list is not computed again.
    GStringManager::GetOrCreateTable(GString("svSE"));

    const std::vector<std::string> languages = Texts(GStringManager::GetLanguages());
    // The five are enUS and svSE from the manager's tables, and jaJA, deDE and zhTW from the
    // files. Only the first two positions are checked, so the order of the languages found in
    // files is left open.
    ASSERT_EQ(languages.size(), 5u);
    EXPECT_EQ(languages[0], "enUS");
    EXPECT_EQ(languages[1], "svSE") << "registered languages come first";
    EXPECT_EQ(GStringManager::GetLanguageCount(), 5);
    GStringManager::GetOrCreateTable(GString("nlNL"));
    EXPECT_EQ(GStringManager::GetLanguageCount(), 5) << "computed once";

    // Each preferred code is tried in turn, first as a whole and then by its first two letters,
    // without regard to case. "zh-Hant" is the system form of zhTW and matches exactly. "de-AT"
    // matches deDE only by "de". For "pt-BR", "de-DE" the first finds nothing, so the second
    // decides.
    const struct
    {
        std::vector<const char*> mPreferred;
        const char* mChosen; // null: no match
    } kCases[] = {
        {{"ja-JP"}, "jaJA"},          {{"JA-jp"}, "jaJA"}, {{"de-AT"}, "deDE"}, // the first two letters
        {{"zh-Hant"}, "zhTW"},                                                  // exact
        {{"zh-Hans"}, "zhTW"},        // only the first two letters match
        {{"pt-BR", "de-DE"}, "deDE"}, // the first code with a match wins
        {{"en-GB"}, "enUS"},          // "enUS" always counts as installed
        {{"pt-BR"}, nullptr},         {{}, nullptr},
    };
    for (const auto& c : kCases)
    {
        GTable<GString> preferred;
        for (const char* code : c.mPreferred)
            preferred.Append(GString(code));
        // Starts with a marker text, because without a match the output must be left as it was.
        GString out("unchanged");
        const bool found = GStringManager::MatchPreferredLanguage(preferred, out);
        // The check for an empty list is needed, since the last case has no first code to print.
        EXPECT_EQ(found, c.mChosen != nullptr) << (c.mPreferred.empty() ? "none" : c.mPreferred[0]);
        EXPECT_EQ(ToUTF8(out), c.mChosen != nullptr ? c.mChosen : "unchanged");
    }
}

TEST_F(StringFolderTest, ChooseSystemLanguageFollowsTheLocaleVariables)
{
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values from the surrounding environment
    // would decide the result. All four variables therefore start out unset.
    EnvironmentScope language("LANGUAGE", nullptr), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
        lang("LANG", nullptr);
    // LANGUAGE is a list tried from the left: "fr_CA:de" takes frFR by its first two letters
    // before German is considered. "it" matches none of the offered codes, so LANG decides and
    // gives deDE. With "C", or with a language that is not offered, the answer is enUS.
    const struct
    {
        const char* mLanguage;
        const char* mLang;
        const char* mChosen;
    } kCases[] = {
        {"fr_CA:de", "en_US.UTF-8", "frFR"},
        {"it", "de_DE.UTF-8", "deDE"},
        {nullptr, "C", "enUS"},
        {nullptr, "pt_BR.UTF-8", "enUS"},
    };
    for (const auto& c : kCases)
    {
        // The variables keep their values from one round to the next, so a null case has to unset
        // LANGUAGE; otherwise the "it" of the case before would still be there.
        if (c.mLanguage != nullptr)
            ::setenv("LANGUAGE", c.mLanguage, 1);
        else
            ::unsetenv("LANGUAGE");
        ::setenv("LANG", c.mLang, 1);
        GString out;
        // The offered codes are passed in, so this check needs no string folder.
        GStringManager::ChooseSystemLanguage(Codes({"enUS", "deDE", "frFR"}), out);
        EXPECT_EQ(ToUTF8(out), c.mChosen) << c.mLang;
    }
}

TEST_F(StringFolderTest, RemoveLanguage)
{
    Write("QCVS10000deDE.lng", Table("deDE", "String 5, \"f\xC3\xBCnf\"\n"));
    UseFolder();
    ASSERT_TRUE(GStringManager::SetCurrentLanguage(GString("deDE")));
    // Held as references on purpose, here and in the next line. Copies would stay readable
    // whatever the manager did, and the checks at the end would show nothing.
    const GString& current = GStringManager::GetCurrentLanguage();
    const GString& text = GStringManager::GetString(5);

    // Removing enUS reports success, but the table must still be there afterwards, since it is the
    // language the manager falls back on.
    EXPECT_TRUE(GStringManager::RemoveLanguage(GString("enUS")));
    EXPECT_NE(GStringManager::FindTable(GString("enUS")), nullptr);

    EXPECT_TRUE(GStringManager::RemoveLanguage(GString("deDE")));
    // Removing the current language makes enUS current again.
    EXPECT_EQ(ToUTF8(GStringManager::GetCurrentLanguage()), "enUS");
    // The German file is still in the folder, but a language is tried only once, so this look-up
    // doesn't bring the table back.
    EXPECT_EQ(GStringManager::FindTable(GString("deDE")), nullptr) << "tried already";
    EXPECT_FALSE(GStringManager::RemoveLanguage(GString("deDE")));
    // What was handed out before stays readable.
    EXPECT_EQ(ToUTF8(current), "deDE");
    EXPECT_EQ(ToUTF8(text), "f\xC3\xBCnf");
}

// A text handed out by reference survives a later file that replaces it.
TEST_F(StringFolderTest, ReplacedTextsStayReadable)
{
    const GStringTableEntry builtIn[] = {{700, "built in"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", builtIn, 1, false);
    // Taken before the file is read, so the reference points at the built-in text that is about to
    // be replaced.
    const GString& before = GStringManager::GetString(700);
    // The file is named for deDE but also carries an enUS table. Loading German therefore changes
    // an English text as a side effect.
    Write("QCVS10000deDE.lng", Table("deDE", "") + Table("enUS", "String 700, \"from the file\"\n"));
    UseFolder();
    // This look-up is what triggers the load. It finds a table although the German part has no
    // entries, because the header alone creates it.
    ASSERT_NE(GStringManager::FindTable(GString("deDE")), nullptr);
    EXPECT_EQ(ToUTF8(GStringManager::GetString(700)), "from the file");
    EXPECT_EQ(ToUTF8(before), "built in");
}

// Codes that peers send can be anything: asking for many unknown ones must
// not grow the manager, and files already read are not read again.
TEST_F(StringFolderTest, UnknownLanguagesDoNotGrowTheManager)
{
    Write("QCVS10000deDE.lng", Table("deDE", "String 1, \"eins\"\n"));
    UseFolder();
    const int registered = GStringManager::GetLanguageCount();
    for (int i = 0; i < 5000; ++i)
    {
        // Gives x0 to x4999, so every round asks for a code that has not been seen before.
        const GString code = GString("x") + GString(i);
        EXPECT_EQ(GStringManager::FindTable(code), nullptr);
        GString out;
        EXPECT_FALSE(GStringManager::GetString(code, 1, out));
        // Checked in every round and not just at the end, so a peak in between would be noticed
        // too.
        EXPECT_LE(GStringManager::GetTriedLanguageCount(), 64);
    }
    EXPECT_EQ(GStringManager::GetLanguageCount(), registered);
    // "E" matches the German file's name: it is read once.
    EXPECT_EQ(GStringManager::FindTable(GString("E")), nullptr);
    // The empty code matches every file in range, so 0 here means the German file counts as read,
    // although it was read for the code "E" and not for "deDE".
    EXPECT_EQ(GStringManager::LoadMatchingFiles(Folder(), GString("QCVS"), 10000, 26999, 5, GString()), 0);
    // The texts went to the table named in the header, so deDE has them while "E" has no table.
    EXPECT_EQ(Text("deDE", 1), "eins");
}

// Worker threads look texts up while another thread loads a language. The
// loader holds the manager's lock (as a load does) until the test lets it go,
// and loads the language inside it; string files are plain files, so the
// hold comes from the lock, not from a file that never ends.
TEST_F(StringFolderTest, LookUpsWaitForALanguageThatLoads)
{
    std::ofstream(mFolder / "QCVS10000frFR.lng", std::ios::binary)
        << "StringTable frFR UTF8Encoding\nString 100, \"cent\"\nString 101, \"cent un\"\nEndStringTable\n";
    // The same ids as in the French file, with other texts. A look-up that didn't wait for the
    // load would show English words in place of "cent".
    const GStringTableEntry english[] = {{100, "hundred"}, {101, "hundred and one"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", english, 2, false);
    UseFolder();

    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // If a check below fails and the test returns early, the futures from std::async wait for
    // their tasks as they are destroyed. The workers need the lock, which the loader then gives up
    // only when its 60-second wait runs out. That limit is what keeps a failed test from hanging
    // for good. The promises are declared before the futures so that they outlive the tasks using
    // them.
    std::future<bool> loader =
        std::async(std::launch::async,
                   [&holding, released]
                   {
                       return GStringManager::WithLock(
                           [&]
                           {
                               // Signalled from inside the lock, so when the test goes on, the
                               // lock is certain to be held.
                               holding.set_value();
                               released.wait_for(std::chrono::seconds(60));
                               // The look-up runs on the thread that already holds the lock, so
                               // the lock has to let its owner take it again. The load happens
                               // here, after the release.
                               return GStringManager::FindTable(GString("frFR")) != nullptr;
                           });
                   });
    // No worker may start earlier: it could get the lock before the loader and finish, which would
    // break the check on finished.
    ASSERT_EQ(holding.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

    constexpr int kWorkers = 8;
    // Raised before a worker's first look-up, while finished is raised after its last, so the two
    // together show whether any worker got through.
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::vector<std::future<std::string>> workers;
    for (int i = 0; i < kWorkers; ++i)
    {
        workers.push_back(std::async(std::launch::async,
                                     [i, &started, &finished]
                                     {
                                         ++started;
                                         std::string seen;
                                         // Even workers ask for the language being loaded, through
                                         // both the output and the returning form of GetString.
                                         // Odd ones ask for the current language, enUS, whose
                                         // texts are already there; they must wait as well, since
                                         // one lock covers all look-ups.
                                         if (i % 2 == 0)
                                         {
                                             GString out;
                                             GStringManager::GetString(GString("frFR"), 100, out);
                                             seen = ToUTF8(out) + "|" +
                                                    ToUTF8(GStringManager::GetString(GString("frFR"), 101));
                                         }
                                         else
                                         {
                                             seen = ToUTF8(GStringManager::GetString(101));
                                         }
                                         ++finished;
                                         return seen;
                                     }));
    }
    {
        // Every worker is on its way before the file's content arrives.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A worker counted here may not have reached its look-up yet. The check on finished holds
        // in either state, because no look-up can complete while the loader has the lock.
        while (started.load() < kWorkers && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(started.load(), kWorkers);
    }
    // Does not end the test on failure, so the release below is still reached and the threads can
    // finish.
    EXPECT_EQ(finished.load(), 0) << "a look-up finished while the language was loading";
    release.set_value();

    // Waiting with a limit first means that get() below can't block.
    ASSERT_EQ(loader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(loader.get());
    for (int i = 0; i < kWorkers; ++i)
    {
        ASSERT_EQ(workers[i].wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // Worker 0 must see "cent|cent un", both texts from the French file, and worker 1 "hundred
        // and one". An empty or English part in an even worker's text would mean it looked before
        // the load was complete.
        EXPECT_EQ(workers[i].get(), i % 2 == 0 ? "cent|cent un" : "hundred and one") << i;
    }
}
} // namespace
