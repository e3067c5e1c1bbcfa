// The application-information record: version texts, the texts it registers
// in the "Neutral" table, installation and the module date.

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GDateTime.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/FoundationTest.h"
#include "support/ScratchFolder.h"
#include "support/StringTestSupport.h"
#include "support/StringManagerTestSupport.h"

namespace
{
using string_test::Utf8;

std::string VersionText(int major, int minorHundredths, int type, int stage)
{
    // Starts with other text to show that MakeVersionText replaces its output and does not append
    // to it.
    GString out("stale");
    GflApplicationInfo::MakeVersionText(out, major, minorHundredths, type, stage);
    return Utf8(out);
}

// The administration application's record.
GflApplicationInfo* MakeApplicationRecord(const char* abbreviation = "QCV", int buildType = 4)
{
    // The caller owns the result: it either goes to SetInstance, which takes it over, or into a
    // smart pointer. After the names come major version, minor version in hundredths, build type,
    // stage, build number, flag and extra text.
    return new GflApplicationInfo(GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"),
                                  GBuffer("QuarlexCorvane"), GBuffer("com.velmora.QuarlexCorvane"),
                                  GBuffer(abbreviation), 26, 1100, buildType, 0, 26110222, 1, GString(""));
}

class ApplicationInfoTest : public FoundationTest
{
protected:
    // Each test starts with fresh string tables, so the first registration
    // of the record is its own.
    void SetUp() override { string_manager_test::RestartStringManager(); }
    // The installed record is shared by the whole process, and a later test may expect to find
    // none.
    void TearDown() override { GflApplicationInfo::SetInstance(nullptr); }
};

// The version texts come from a static function, so these cases need neither a record nor fresh
// string tables.
class VersionTextTest : public FoundationTest
{
};
} // namespace

TEST_F(VersionTextTest, Table)
{
    struct Case
    {
        int major;
        // The minor version times 100, with two further digits below it: 1125 stands for 11, 2 and
        // 5.
        int minorHundredths;
        int type;
        int stage;
        const char* text;
    };
    // If the last two digits are zero, the short form pads the minor version, so 900 gives "05.09"
    // for major 5. Otherwise both digits follow: 905 gives 9, 0 and 5. A minor value of zero or
    // less leaves the major alone. Majors below 10 get a leading zero, sign or not, hence "0-1".
    // Types 1, 2, 3 and 5 add a suffix, while 0, 4 and 6 add none.
    const Case cases[] = {
        {26, 1100, 4, 0, "26.11"},
        {26, 1100, 2, 3, "26.11 Beta 3"},
        {26, 1100, 1, 7, "26.11 Alpha 7"},
        {26, 1100, 3, 2, "26.11 RC 2"},
        {26, 1100, 5, 9, "26.11 Pre-release"}, // the stage is ignored
        {26, 1100, 0, 3, "26.11"},
        {26, 1100, 6, 3, "26.11"},
        {9, 1100, 4, 0, "09.11"},
        {10, 1100, 4, 0, "10.11"},
        {-1, 1100, 4, 0, "0-1.11"},
        {5, 900, 4, 0, "05.09"},
        {5, 500, 4, 0, "05.05"},
        {26, 1125, 4, 0, "26.11.2.5"},
        {26, 1105, 4, 0, "26.11.0.5"},
        {26, 905, 4, 0, "26.9.0.5"}, // the long form keeps the minor unpadded
        {26, 50, 4, 0, "26.0.5.0"},
        {7, 0, 4, 0, "07"},
        {7, -100, 4, 0, "07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionText(c.major, c.minorHundredths, c.type, c.stage), c.text)
            << c.major << " " << c.minorHundredths << " " << c.type << " " << c.stage;
}

TEST_F(ApplicationInfoTest, ReadersAndFullVersion)
{
    // Named objects instead of temporaries, so that their state can be looked at after the move.
    GBuffer fullName("Velmora Quarlex Corvane Service");
    GBuffer abbreviation("QCVS");
    GString extra("extra");
    GflApplicationInfo info(std::move(fullName), GBuffer("Quarlex Corvane Service"),
                            GBuffer("QuarlexCorvaneService"), GBuffer("com.velmora.QuarlexCorvaneService"),
                            std::move(abbreviation), 26, 1199, 4, 0, 26110222, 1, std::move(extra));
    // Taken over: the caller's objects are empty.
    EXPECT_EQ(fullName.GetLength(), 0);
    EXPECT_EQ(abbreviation.GetLength(), 0);
    EXPECT_TRUE(extra.IsEmpty());

    // One string serves all the readers below, which works because each of them replaces the old
    // content.
    GString text;
    info.GetFullProductName(text);
    EXPECT_EQ(Utf8(text), "Velmora Quarlex Corvane Service");
    info.GetProductName(text);
    EXPECT_EQ(Utf8(text), "Quarlex Corvane Service");
    info.GetProductNameRunTogetherText(text);
    EXPECT_EQ(Utf8(text), "QuarlexCorvaneService");
    GBuffer runTogether;
    info.GetProductNameRunTogether(runTogether);
    // The same name is offered as a string and as a buffer; both forms have to agree.
    EXPECT_EQ(runTogether, GBuffer("QuarlexCorvaneService"));
    EXPECT_EQ(info.GetBundleIdentifier(), GBuffer("com.velmora.QuarlexCorvaneService"));
    info.GetAbbreviation(text);
    EXPECT_EQ(Utf8(text), "QCVS");
    EXPECT_EQ(info.GetMajorVersion(), 26);
    EXPECT_EQ(info.GetMinorVersionHundredths(), 1199);
    // 1199 / 100 in whole numbers; the remaining 99 appears in the version text as ".9.9".
    EXPECT_EQ(info.GetMinorVersion(), 11);
    EXPECT_EQ(info.GetBuildType(), 4);
    EXPECT_EQ(info.GetBuildStage(), 0);
    EXPECT_EQ(info.GetBuildNumber(), 26110222);
    EXPECT_EQ(info.GetFlag(), 1);
    EXPECT_EQ(Utf8(info.GetExtraText()), "extra");

    info.GetVersionText(text);
    EXPECT_EQ(Utf8(text), "26.11.9.9");
    info.GetFullVersionText(text);
    // The full text is the version text followed by " Build " and the build number.
    EXPECT_EQ(Utf8(text), "26.11.9.9 Build 26110222");
}

TEST_F(ApplicationInfoTest, BuildDateHasTheCompilerForm)
{
    // Not installed, so the test deletes the record itself.
    std::unique_ptr<GflApplicationInfo> info(MakeApplicationRecord());
    GString text;
    info->GetBuildDate(text);
    const std::string date = Utf8(text);
    // "Nov  2 2026 22:23:26"
    ASSERT_EQ(date.size(), 20u) << date;
    tm parsed{};
    // A blank in the pattern matches a run of blanks, so a day below 10, padded with a blank,
    // parses as well. The length and the two fixed positions checked here hold the exact layout,
    // which strptime alone would not.
    EXPECT_NE(strptime(date.c_str(), "%b %d %Y %H:%M:%S", &parsed), nullptr) << date;
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[6], ' ');
}

TEST_F(ApplicationInfoTest, RegistersItsTextsInTheNeutralTable)
{
    // Installing the record is what puts its texts into the table.
    GflApplicationInfo::SetInstance(MakeApplicationRecord());
    struct Case
    {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {2000000, "Velmora Quarlex Corvane"},
        {2000001, "QuarlexCorvane"},
        {2000002, "com.velmora.QuarlexCorvane"},
        {2000003, "QCV"},
        {2000004, "26"},
        {2000005, "11"},
        {2000006, "26.11"},
        {2000010, ""},
    };
    for (const Case& c : cases)
    {
        GString text;
        // Asked twice: here in the named table, and below by the id alone, which goes through the
        // current language.
        EXPECT_TRUE(GStringManager::GetString(GString("Neutral"), c.id, text)) << c.id;
        EXPECT_EQ(Utf8(text), c.text) << c.id;
        // The neutral table answers whatever language is current.
        EXPECT_EQ(Utf8(GStringManager::GetString(c.id)), c.text) << c.id;
    }
    // The new German table is not given this text, so the lookup has to fall through to the
    // neutral one.
    GStringManager::GetOrCreateTable(GString("deDE"));
    GStringManager::LanguageScope german(GString("deDE"));
    EXPECT_EQ(Utf8(GStringManager::GetString(2000003)), "QCV");
}

TEST_F(ApplicationInfoTest, ANewAbbreviationKeepsTheFirstRegisteredText)
{
    GflApplicationInfo::SetInstance(MakeApplicationRecord());
    GBuffer other("XYZ");
    // The argument changes places with the stored abbreviation, so the caller is left with the old
    // one.
    GflApplicationInfo::GetInstance()->SetAbbreviation(other);
    EXPECT_EQ(other, GBuffer("QCV")); // swapped
    GString text;
    GflApplicationInfo::GetInstance()->GetAbbreviation(text);
    EXPECT_EQ(Utf8(text), "XYZ");
    // The table keeps the text it was given at installation; changing the record does not update
    // it.
    EXPECT_EQ(Utf8(GStringManager::GetString(2000003)), "QCV");

    // A second record registers nothing over the first one's texts either.
    GflApplicationInfo::SetInstance(MakeApplicationRecord("OTHER", 2));
    EXPECT_EQ(Utf8(GStringManager::GetString(2000003)), "QCV");
    // The second record has build type 2, so its own version text would be a beta one. The plain
    // "26.11" shows that the first registration stays.
    EXPECT_EQ(Utf8(GStringManager::GetString(2000006)), "26.11");
}

TEST_F(ApplicationInfoTest, InstallAndUninstall)
{
    // Relies on TearDown having removed the record of an earlier test.
    EXPECT_EQ(GflApplicationInfo::GetInstance(), nullptr);
    GflApplicationInfo::SetInstance(nullptr); // nothing installed: nothing happens
    EXPECT_EQ(GflApplicationInfo::GetInstance(), nullptr);

    GflApplicationInfo* first = MakeApplicationRecord();
    GflApplicationInfo::SetInstance(first);
    EXPECT_EQ(GflApplicationInfo::GetInstance(), first);
    GflApplicationInfo* second = MakeApplicationRecord();
    // From here on the pointer in first is dangling and must not be used.
    GflApplicationInfo::SetInstance(second); // the first is deleted (the sanitizer build checks)
    EXPECT_EQ(GflApplicationInfo::GetInstance(), second);
    GflApplicationInfo::SetInstance(nullptr);
    EXPECT_EQ(GflApplicationInfo::GetInstance(), nullptr);
}

TEST_F(ApplicationInfoTest, ModuleDateIsTheLaterOfModificationAndCreation)
{
    ScratchFolder folder;
    const std::string module = folder / "program";
    // An empty file is enough, since just its dates are looked at. It is created now, which makes
    // its creation date later than the 1999 one set below.
    int fd = ::open(module.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0700);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const GPathName path = GPathName::FromNativeBytes(module);

    // Modified long before it was created (as a copy that keeps dates is).
    GFileSystem::SetModificationDate(path, GDateTime(5, 11, 1999, 10, 0, 0, true));
    GDateTime created;
    GFileSystem::GetCreationDate(path, created);

    // GetModuleDate finds the module through special folder -6, so pointing that at the scratch
    // file puts the file's dates under the test's control.
    GFileSystem::SetSpecialFolder(-6, path);
    GDateTime date;
    GflApplicationInfo::GetModuleDate(date);
    // The override is process-wide and has to go before other code looks up the same folder.
    GFileSystem::RemoveSpecialFolder(-6);
    // The modification date is in 1999 and the creation date is today's, so the later of the two
    // is the creation date.
    EXPECT_EQ(date.Compare(created), 0);
    EXPECT_GE(date.Compare(GDateTime(5, 11, 1999, 10, 0, 0, true)), 0);

    // Modified after creation: the modification date.
    GDateTime later(true);
    // Two days ahead puts the modification date clearly after the creation date and turns the
    // choice round.
    later.AddDays(2);
    GFileSystem::SetModificationDate(path, later);
    GFileSystem::SetSpecialFolder(-6, path);
    GflApplicationInfo::GetModuleDate(date);
    GFileSystem::RemoveSpecialFolder(-6);
    EXPECT_EQ(date.Compare(later), 0);
}

TEST_F(ApplicationInfoTest, DestroyingTheRecordDumpsTheStringsUnderItsAbbreviation)
{
    // The dump settings file beside the program switches the dump on.
    ScratchFolder folder;
    // Stands in for the running program: special folder -5 is pointed at it, and the settings file
    // and the "StringFiles" folder lie beside it.
    const std::string program = folder / "program";
    int fd = ::open(program.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0700);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Left empty: its presence is enough to switch the dump on.
    const std::string settings = folder / "VelmoraStringFiles.prefs";
    fd = ::open(settings.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    GFileSystem::SetSpecialFolder(-5, GPathName::FromNativeBytes(program));

    GflApplicationInfo::SetInstance(MakeApplicationRecord());
    // Removing the record destroys it, and the dump is written during that. The override of -5
    // must therefore still be in place here and is taken away afterwards.
    GflApplicationInfo::SetInstance(nullptr);
    GFileSystem::RemoveSpecialFolder(-5);

    // One run folder named after the full product name, with string files
    // named after the abbreviation.
    std::vector<std::string> runs;
    for (GFileSystemIterator it(GPathName::FromNativeBytes(folder / "StringFiles"), 2, 0);
         it != GFileSystemIterator::GetEnd(); ++it)
        runs.push_back(Utf8(it.GetCurrent()->GetName()));
    // Stops the test on any other count, because runs[0] is used below.
    ASSERT_EQ(runs.size(), 1u);
    // Searching backwards from position 0 can match nowhere but at the start, so this is a test
    // for the prefix. What follows the product name is left open.
    EXPECT_EQ(runs[0].rfind("strings from run Velmora Quarlex Corvane ", 0), 0u) << runs[0];
    int files = 0;
    for (GFileSystemIterator it(GPathName::FromNativeBytes(folder / "StringFiles/" + runs[0]), 1, 0);
         it != GFileSystemIterator::GetEnd(); ++it)
    {
        EXPECT_EQ(Utf8(it.GetCurrent()->GetName()).rfind("QCV__StringFile_", 0), 0u)
            << Utf8(it.GetCurrent()->GetName());
        // Counted because the loop would pass without a single check if the folder were empty.
        ++files;
    }
    EXPECT_GT(files, 0);
}
