/*
 * Checks how a picture gives way to a variant beside it whose name carries a date tag after an
 * underscore. The parameterised cases run through a real folder and through a given list in both
 * orders, because the order of a listing must not decide. The other tests take the tag rules
 * apart: which tags are valid, which days they match and which of two tags wins. A date in a tag
 * has eight digits with a year or four without, and a hyphen joins two dates into a range.
 */
#include "qtui/about/GabSeasonalPicture.h"

#include "support/QtTestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace
{

struct Case
{
    const char* what;
    QDate date;
    QStringList variants; // names beside Splash.png
    QString expected;     // the chosen name
};

class SeasonalPictureTest : public ::testing::TestWithParam<Case>
{
};

// The same choice from the real folder and from both orders of its listing.
TEST_P(SeasonalPictureTest, ChoosesTheVariantOfTheDayInAnyListingOrder)
{
    const Case& c = GetParam();
    QTemporaryDir folder(QString::fromStdString(QtTestHomeFolder()) + "/pictures-XXXXXX");
    ASSERT_TRUE(folder.isValid());
    // Decoys present in every case: another name, a longer name with the same beginning and
    // another file type, all tagged for 24 December. None of them may be chosen.
    QStringList entries{"Splash.png", "Other_1224.png", "Splashy_1224.png", "Splash_1224.jpg"};
    entries += c.variants;
    for (const QString& name : entries)
    {
        // Opening the file for writing creates it, and it may stay empty because the choice goes
        // by name.
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    const QFileInfo picture(folder.filePath("Splash.png"));

    EXPECT_EQ(SelectSeasonalPicture(picture, c.date).fileName(), c.expected) << c.what << " (folder)";
    EXPECT_EQ(SelectSeasonalPictureAmong(picture, c.date, entries).fileName(), c.expected) << c.what;
    QStringList reversed = entries;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(SelectSeasonalPictureAmong(picture, c.date, reversed).fileName(), c.expected)
        << c.what << " (reversed)";
    // The checks above compare bare file names; this one makes sure that the result also points
    // into the picture's folder.
    const QFileInfo chosen = SelectSeasonalPicture(picture, c.date);
    EXPECT_EQ(chosen.absolutePath(), QDir(folder.path()).absolutePath());
}

const QDate kChristmasEve(2026, 12, 24);

// A dated day beats a yearly day, a yearly day beats a yearly range, and so does a dated range.
// Between ranges of one kind the later start wins, then the earlier end: on 20 December 1215-1231
// beats 1201-1231. The last day is excluded, so 1201-1226 no longer covers the 26th. A yearly
// range may wrap: 1220-0110 holds on 20 December and 9 January, but not on 19 December or 10
// January.
INSTANTIATE_TEST_SUITE_P(
    Tags, SeasonalPictureTest,
    ::testing::Values(
        Case{"dated day first",
             kChristmasEve,
             {"Splash_1224.png", "Splash_1201-1226.png", "Splash_20261224.png"},
             "Splash_20261224.png"},
        Case{"then the yearly day",
             kChristmasEve,
             {"Splash_1224.png", "Splash_1201-1226.png"},
             "Splash_1224.png"},
        Case{"then the range", kChristmasEve, {"Splash_1201-1226.png"}, "Splash_1201-1226.png"},
        Case{
            "a range's last day is not covered", QDate(2026, 12, 26), {"Splash_1201-1226.png"}, "Splash.png"},
        Case{"the day of another year", kChristmasEve, {"Splash_20251224.png"}, "Splash.png"},
        Case{"a wrapping range in December",
             QDate(2026, 12, 20),
             {"Splash_1220-0110.png"},
             "Splash_1220-0110.png"},
        Case{"a wrapping range in January",
             QDate(2027, 1, 9),
             {"Splash_1220-0110.png"},
             "Splash_1220-0110.png"},
        Case{"a wrapping range ends", QDate(2027, 1, 10), {"Splash_1220-0110.png"}, "Splash.png"},
        Case{"a wrapping range starts", QDate(2026, 12, 19), {"Splash_1220-0110.png"}, "Splash.png"},
        Case{"a day beats a wrapping range",
             QDate(2027, 1, 1),
             {"Splash_1220-0110.png", "Splash_0101.png"},
             "Splash_0101.png"},
        Case{"equal ends never", QDate(2026, 12, 1), {"Splash_1201-1201.png"}, "Splash.png"},
        Case{"month 13 never", QDate(2026, 12, 1), {"Splash_1301.png", "Splash_1301-1302.png"}, "Splash.png"},
        Case{"a reversed dated range never", kChristmasEve, {"Splash_20270101-20261201.png"}, "Splash.png"},
        Case{
            "a dated range", kChristmasEve, {"Splash_20261201-20270101.png"}, "Splash_20261201-20270101.png"},
        Case{"a dated range beats a yearly one",
             kChristmasEve,
             {"Splash_1201-1226.png", "Splash_20261201-20270101.png"},
             "Splash_20261201-20270101.png"},
        Case{"the later start wins",
             QDate(2026, 12, 20),
             {"Splash_1201-1231.png", "Splash_1215-1231.png"},
             "Splash_1215-1231.png"},
        Case{"then the earlier end",
             QDate(2026, 12, 16),
             {"Splash_1215-1220.png", "Splash_1215-1231.png"},
             "Splash_1215-1220.png"},
        Case{"dated ranges: the later start",
             kChristmasEve,
             {"Splash_20261201-20270101.png", "Splash_20261220-20270101.png"},
             "Splash_20261220-20270101.png"},
        Case{"letter case of the name is ignored", kChristmasEve, {"SPLASH_1224.PNG"}, "SPLASH_1224.PNG"},
        Case{
            "malformed tags never",
            kChristmasEve,
            {"Splash_.png", "Splash_12 4.png", "Splash_1224-.png", "Splash_+224.png", "Splash_1201x1226.png"},
            "Splash.png"},
        // These cover the day as text but are no dates.
        Case{"an invalid tag that covers the day never",
             kChristmasEve,
             {"Splash_1201-1301.png", "Splash_2026 224-20261226.png"},
             "Splash.png"},
        Case{"an invalid tag never beats a valid one",
             kChristmasEve,
             {"Splash_1201-1301.png", "Splash_1220-1226.png", "Splash_2026 224-20261226.png"},
             "Splash_1220-1226.png"}),
    [](const ::testing::TestParamInfo<Case>& info)
    {
        // GoogleTest takes only letters, digits and underscores here, so "month 13 never" becomes
        // month_13_never. The descriptions have to stay distinct after this change, because
        // duplicate names are refused.
        std::string name = info.param.what;
        for (char& c : name)
        {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(SeasonalPicture, AVariantNamesOnlyItsOwnPictureWhateverCharactersTheNameHolds)
{
    // "a[1]" is no name pattern: a1_1224.png is another picture's variant.
    const QFileInfo picture(QString::fromStdString(QtTestHomeFolder()) + "/a[1].png");
    // Read as a pattern, the brackets would match the single character 1 and pick the other
    // picture's file.
    EXPECT_EQ(SelectSeasonalPictureAmong(picture, kChristmasEve, {"a1_1224.png"}).fileName(), "a[1].png");
    EXPECT_EQ(SelectSeasonalPictureAmong(picture, kChristmasEve, {"a1_1224.png", "a[1]_1224.png"}).fileName(),
              "a[1]_1224.png");
    const QFileInfo star(QString::fromStdString(QtTestHomeFolder()) + "/*.png");
    // Likewise, a star taken as a wildcard would match x.
    EXPECT_EQ(SelectSeasonalPictureAmong(star, kChristmasEve, {"x_1224.png"}).fileName(), "*.png");
}

TEST(SeasonalPicture, APictureWithoutVariantsOrFolderIsUsedUnchanged)
{
    const QFileInfo missing(QString::fromStdString(QtTestHomeFolder()) + "/no such folder/Splash.png");
    EXPECT_EQ(SelectSeasonalPicture(missing, kChristmasEve), missing);
    const QFileInfo lone(QString::fromStdString(QtTestHomeFolder()) + "/Splash.png");
    // Called without a date: no variant lies beside the picture, so the day cannot change the
    // result.
    EXPECT_EQ(SelectSeasonalPicture(lone), lone);
}

TEST(DateTags, Validity)
{
    // Months run from 01 to 12 and days from 01 to 31, whatever the month. A space or a sign makes
    // a tag invalid, although a number parser such as toInt would accept " 124" and "+124". The
    // ends of a range must differ; a yearly range may run backwards over New Year, as 1220-0110
    // does, but a dated one may not.
    const std::pair<const char*, bool> cases[] = {
        {"1224", true},
        {"0101", true},
        {"0231", true}, // the day is not checked against the month
        {"0000", false},
        {"1300", false},
        {"1232", false},
        {"0100", false},
        {"12a4", false},
        {" 124", false},
        {"+124", false},
        {"20261224", true},
        {"00001224", true},
        {"2026 224", false},
        {"20261324", false},
        {"1201-1226", true},
        {"1220-0110", true},
        {"1201-1201", false},
        {"1201_1226", false},
        {"1201-1301", false},
        {"20261201-20270101", true},
        {"20261201-20261201", false},
        {"20270101-20261201", false},
        {"20261201_20270101", false},
        {"", false},
        {"12245", false},
        {"1224-", false},
    };
    for (const auto& [tag, valid] : cases)
        EXPECT_EQ(IsValidDateTag(QString::fromLatin1(tag)), valid) << tag;
}

TEST(DateTags, TheDay0231MatchesNoDay)
{
    // 2028 is a leap year, so the loop tries all 366 days, 29 February included.
    for (QDate day(2028, 1, 1); day.year() == 2028; day = day.addDays(1))
        EXPECT_FALSE(DateTagMatches(day, "0231")) << day.toString(Qt::ISODate).toStdString();
}

TEST(DateTags, Ranking)
{
    // Here best is the tag held so far, empty when there is none, and candidate is the one that
    // may replace it.
    struct Rank
    {
        const char* best;
        const char* candidate;
        bool better;
    };
    // An equal tag is not better, so the one held stays. Several pairs appear in both directions,
    // which shows that the answer does not depend on which tag came first: 1215-1231 replaces
    // 1201-1231, but not the other way round.
    const Rank cases[] = {
        {"", "1224", true},
        {"", "1301", false}, // an invalid tag never replaces an empty best
        {"", "", false},
        {"1224", "1301", false},
        {"1224", "1224", false},
        {"1201-1226", "1224", true},
        {"1201-1226", "20261224", true},
        {"1201-1226", "20261201-20270101", true},
        {"20261201-20270101", "1201-1226", false},
        {"1201-1231", "1215-1231", true},
        {"1215-1231", "1201-1231", false},
        {"1215-1231", "1215-1220", true},
        {"1215-1220", "1215-1231", false},
        {"20261201-20270101", "20261215-20270101", true},
        {"20261215-20261231", "20261215-20261220", true},
        {"1224", "1201-1226", false},
        {"1224", "20261224", true},
        {"20261224", "1224", false},
    };
    for (const Rank& c : cases)
        EXPECT_EQ(IsBetterDateTag(c.best, c.candidate), c.better) << c.best << " / " << c.candidate;
}

} // namespace
