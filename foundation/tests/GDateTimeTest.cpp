/*
 * Checks GDateTime, whose getters give UTC fields while a zone offset is kept beside them and used
 * when the value is printed as a PDF date. The parameterised tests run under several process time
 * zones, because parsing, printing and UTC arithmetic must give the same result in each, while
 * conversions from local time must follow the zone. A scope object switches the TZ variable, which
 * the whole process shares, and puts it back afterwards. The remaining tests cover the default
 * value, known zone offsets, the uptime and the texts for dates and times, which run with a
 * framework object alive.
 */
#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GDateTime.h"
#include "foundation/text/GString.h"
#include "foundation/text/GStdStringBridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace
{
// Runs a test under the named time zone and restores the previous one.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        // The pointer from getenv may become invalid once setenv runs, so the text is copied
        // before TZ is changed.
        const char* previous = std::getenv("TZ");
        mHadZone = previous != nullptr;
        if (mHadZone)
            mPrevious = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        // An unset TZ selects the system's zone and is not the same as an empty one, so the two
        // states are restored differently. tzset then makes the C library read the variable again.
        if (mHadZone)
            ::setenv("TZ", mPrevious.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool mHadZone;
    std::string mPrevious;
};

// The C library does not report an unknown zone name but falls back to UTC, so a test would
// quietly run under the wrong zone without this check.
bool ZoneInstalled(const char* zone)
{
    struct stat status;
    return ::stat((std::string("/usr/share/zoneinfo/") + zone).c_str(), &status) == 0;
}

std::string PDFText(const GDateTime& value)
{
    GBuffer text;
    value.GetPDFDate(text);
    return ToStdString(text);
}

struct Fields
{
    int day, month, year, hour, minute, second;
    // The defaults stand for UTC, so table rows that do not care about the zone can leave these
    // three out.
    int zoneSign = 1, zoneHours = 0, zoneMinutes = 0;
};

void ExpectFields(const GDateTime& value, const Fields& expected, const std::string& what)
{
    EXPECT_EQ(value.GetDay(), expected.day) << what;
    EXPECT_EQ(value.GetMonth(), expected.month) << what;
    EXPECT_EQ(value.GetYear(), expected.year) << what;
    EXPECT_EQ(value.GetHour(), expected.hour) << what;
    EXPECT_EQ(value.GetMinute(), expected.minute) << what;
    EXPECT_EQ(value.GetSecond(), expected.second) << what;
    EXPECT_EQ(value.GetZoneSign(), expected.zoneSign) << what;
    EXPECT_EQ(value.GetZoneHours(), expected.zoneHours) << what;
    EXPECT_EQ(value.GetZoneMinutes(), expected.zoneMinutes) << what;
}

struct PDFDateCase
{
    const char* text;
    // 0 means refused and 1 accepted; 2 marks a text whose year is written as "19" and a
    // three-digit count of years from 1900, so 19124 is 1900 + 124 = 2024.
    int result;
    Fields fields;       // UTC fields and zone after parsing into a default value
    const char* printed; // the text the parsed value writes
};

// What a new value holds, and so also what a refused text must leave behind.
const Fields kDefault = {1, 1, 1980, 0, 0, 0, 1, 0, 0};

// The text gives the time in its own zone, and the fields hold it in UTC. With +01'00', 23:59:59
// is stored as 22:59:59; with -05'30', 12:00 is stored as 17:30. Missing parts become the first
// month, the first day or zero, and in "2024-01" the minus starts a zone and not a month.
const PDFDateCase kPDFDates[] = {
    {"D:19800101000000Z", 1, kDefault, "D:19800101000000Z"},
    {"D:20240131235959+01'00'", 1, {31, 1, 2024, 22, 59, 59, 1, 1, 0}, "D:20240131235959+01'00'"},
    {"D:19124", 2, {1, 1, 2024, 0, 0, 0, 1, 0, 0}, "D:20240101000000Z"},
    {"D:191240615", 2, {15, 6, 2024, 0, 0, 0, 1, 0, 0}, "D:20240615000000Z"},
    // Four-digit years from 1910 to 1919 are no five-digit form: they have an
    // even number of digits, and read back as written.
    {"D:19120101000000Z", 1, {1, 1, 1912, 0, 0, 0, 1, 0, 0}, "D:19120101000000Z"},
    {"1915", 1, {1, 1, 1915, 0, 0, 0, 1, 0, 0}, "D:19150101000000Z"},
    // Nor is a text whose first digit is not the 1 of "19".
    {"D:99199", 1, {1, 9, 9919, 0, 0, 0, 1, 0, 0}, "D:99190901000000Z"},
    {"2024", 1, {1, 1, 2024, 0, 0, 0, 1, 0, 0}, "D:20240101000000Z"},
    {"D:202", 0, kDefault, nullptr},
    {"2024-01", 1, {1, 1, 2024, 1, 0, 0, -1, 1, 0}, "D:20240101000000-01'00'"},
    {"20-1", 0, kDefault, nullptr},
    {"D:20241301", 0, kDefault, nullptr},
    {"D:20240132", 0, kDefault, nullptr},
    {"D:20240101240000", 0, kDefault, nullptr},
    {"D:20240101006000", 0, kDefault, nullptr},
    {"D:20240101000060", 0, kDefault, nullptr},
    {"D:20240001", 0, kDefault, nullptr},
    {"", 0, kDefault, nullptr},
    {"D", 0, kDefault, nullptr},
    {"Dx2024", 0, kDefault, nullptr},
    {"D:Z2024", 0, kDefault, nullptr},
    {"D:abcd", 0, kDefault, nullptr},
    {"D:2024ab", 1, {1, 1, 2024, 0, 0, 0, 1, 0, 0}, "D:20240101000000Z"},
    {"D:2024061512Z", 1, {15, 6, 2024, 12, 0, 0, 1, 0, 0}, "D:20240615120000Z"},
    {"D:20240615120000-05'30'", 1, {15, 6, 2024, 17, 30, 0, -1, 5, 30}, "D:20240615120000-05'30'"},
    {"D:20240615120000+05", 1, {15, 6, 2024, 7, 0, 0, 1, 5, 0}, "D:20240615120000+05'00'"},
    // A sign is no number: the zone reads as zero instead of wrapping round.
    {"D:20240615120000+-5'", 1, {15, 6, 2024, 12, 0, 0, 1, 0, 0}, "D:20240615120000Z"},
    // Day 31 of a short month rolls over as the C library does.
    {"D:20240231", 1, {2, 3, 2024, 0, 0, 0, 1, 0, 0}, "D:20240302000000Z"},
    {"D:20240229235959Z", 1, {29, 2, 2024, 23, 59, 59, 1, 0, 0}, "D:20240229235959Z"},
    // The zone moves the day and the year.
    {"D:20240101003000+01'00'", 1, {31, 12, 2023, 23, 30, 0, 1, 1, 0}, "D:20240101003000+01'00'"},
    // Around the changes to and from daylight saving in central Europe.
    {"D:20240331013000+01'00'", 1, {31, 3, 2024, 0, 30, 0, 1, 1, 0}, "D:20240331013000+01'00'"},
    {"D:20240331033000+02'00'", 1, {31, 3, 2024, 1, 30, 0, 1, 2, 0}, "D:20240331033000+02'00'"},
    {"D:20240331023000Z", 1, {31, 3, 2024, 2, 30, 0, 1, 0, 0}, "D:20240331023000Z"},
    {"D:20241027023000+02'00'", 1, {27, 10, 2024, 0, 30, 0, 1, 2, 0}, "D:20241027023000+02'00'"},
    {"D:20241027023000+01'00'", 1, {27, 10, 2024, 1, 30, 0, 1, 1, 0}, "D:20241027023000+01'00'"},
    {"D:20240310023000-05'00'", 1, {10, 3, 2024, 7, 30, 0, -1, 5, 0}, "D:20240310023000-05'00'"},
};

class GDateTimeZoneTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, and mZone stays null, which the
        // reset in TearDown accepts.
        if (!ZoneInstalled(GetParam()))
            GTEST_SKIP() << "time zone " << GetParam() << " is not installed";
        mZone = std::make_unique<ZoneScope>(GetParam());
    }
    void TearDown() override { mZone.reset(); }

    std::unique_ptr<ZoneScope> mZone;
};
} // namespace

TEST_P(GDateTimeZoneTest, PDFDateTextsParseAndPrintTheSameInEveryZone)
{
    for (const PDFDateCase& c : kPDFDates)
    {
        // A new value for each text, so that refused ones can be compared with the default fields.
        GDateTime value;
        const std::string what = std::string("text \"") + c.text + "\" in " + GetParam();
        // The check alone and the actual parsing must agree on the result code.
        EXPECT_EQ(GDateTime::IsValidPDFDate(GBuffer(c.text)), c.result) << what;
        EXPECT_EQ(value.SetPDFDate(GBuffer(c.text)), c.result) << what;
        ExpectFields(value, c.fields, what);
        if (c.printed != nullptr)
        {
            EXPECT_EQ(PDFText(value), c.printed) << what;
            GDateTime again;
            // The printed text always carries Z or an offset, so it can be read into a new value
            // without knowing the old zone.
            EXPECT_NE(again.SetPDFDate(GBuffer(c.printed)), 0) << what;
            EXPECT_EQ(again.Compare(value), 0) << what << ": the printed text reads back as the same moment";
        }
    }
}

TEST_P(GDateTimeZoneTest, InvalidTextLeavesTheValueAlone)
{
    GDateTime value;
    ASSERT_EQ(value.SetPDFDate(GBuffer("D:20240615120000-05'30'")), 1);
    // The same value goes through all the bad texts, so a field or zone changed by one of them
    // would show in the printed text.
    for (const char* bad : {"D:20241301", "D:202", "20-1", "D:2024011532"})
    {
        EXPECT_EQ(value.SetPDFDate(GBuffer(bad)), 0) << bad;
        EXPECT_EQ(PDFText(value), "D:20240615120000-05'30'") << bad;
    }
    // Without a zone character the digits are UTC and the previous zone stays.
    EXPECT_EQ(value.SetPDFDate(GBuffer("D:20240101120000")), 1);
    // The stored 12:00 UTC is printed five and a half hours earlier, as 06:30.
    EXPECT_EQ(PDFText(value), "D:20240101063000-05'30'");
    ExpectFields(value, {1, 1, 2024, 12, 0, 0, -1, 5, 30}, "zone kept");
}

TEST_P(GDateTimeZoneTest, ArithmeticInUTCIgnoresDaylightSaving)
{
    // A day across the spring change in Europe and America is 24 hours.
    const GDateTime before(30, 3, 2024, 12, 0, 0, true);
    // Noon to noon in local Berlin time would be only 23 hours here, or 82800 seconds; these
    // values are built from UTC fields, so the difference has to be exactly 86400.
    const GDateTime after(31, 3, 2024, 12, 0, 0, true);
    EXPECT_EQ(after.SecondsSince(before), 86400.0);
    EXPECT_EQ(before.SecondsSince(after), -86400.0);
    EXPECT_EQ(after.DaysSince(before), 1);
    EXPECT_TRUE(after.IsWithin(before, 86400.5));
    // The limit itself is outside: a distance of 86400 is not within 86400.0 but is within
    // 86400.5.
    EXPECT_FALSE(after.IsWithin(before, 86400.0));

    GDateTime moved(31, 3, 2024, 0, 30, 0, true);
    // The arguments are days, months, years, hours, minutes, seconds. Berlin changes its clocks at
    // 01:00 UTC on this day, and the step from 00:30 to 01:30 crosses that moment.
    moved.Add(0, 0, 0, 1, 0, 0);
    ExpectFields(moved,
                 {31, 3, 2024, 1, 30, 0, moved.GetZoneSign(), moved.GetZoneHours(), moved.GetZoneMinutes()},
                 "one hour added at the change");
    moved.Add(0, 0, 0, 0, 0, -5400);
    ExpectFields(moved,
                 {31, 3, 2024, 0, 0, 0, moved.GetZoneSign(), moved.GetZoneHours(), moved.GetZoneMinutes()},
                 "seconds taken away");

    // The change back in Berlin is also at 01:00 UTC, one second after this time.
    GDateTime autumn(27, 10, 2024, 0, 59, 59, true);
    autumn.Add(0, 0, 0, 0, 0, 1);
    EXPECT_EQ(autumn.GetHour(), 1);
    EXPECT_EQ(autumn.GetMinute(), 0);
}

TEST_P(GDateTimeZoneTest, AddNormalisesTheCalendar)
{
    struct Case
    {
        Fields start;
        int days, months, years, hours, minutes, seconds;
        Fields result;
    };
    // Fields are added first and carried over afterwards. January 31 plus a month is February 31,
    // which becomes March 2 in the leap year 2024 and March 3 in 2023. November plus 14 months is
    // month 25, so January two years later.
    const Case cases[] = {
        {{31, 1, 2024, 10, 0, 0}, 0, 1, 0, 0, 0, 0, {2, 3, 2024, 10, 0, 0}},
        {{31, 1, 2023, 10, 0, 0}, 0, 1, 0, 0, 0, 0, {3, 3, 2023, 10, 0, 0}},
        {{1, 3, 2024, 10, 0, 0}, -1, 0, 0, 0, 0, 0, {29, 2, 2024, 10, 0, 0}},
        {{15, 1, 2024, 1, 0, 0}, 0, 0, 0, -2, 0, 0, {14, 1, 2024, 23, 0, 0}},
        {{15, 11, 2024, 0, 0, 0}, 0, 14, 0, 0, 0, 0, {15, 1, 2026, 0, 0, 0}},
        {{15, 1, 2024, 0, 0, 0}, 0, -13, 0, 0, 0, 0, {15, 12, 2022, 0, 0, 0}},
        {{29, 2, 2024, 0, 0, 0}, 0, 0, 1, 0, 0, 0, {1, 3, 2025, 0, 0, 0}},
        {{31, 12, 2024, 23, 59, 59}, 0, 0, 0, 0, 0, 1, {1, 1, 2025, 0, 0, 0}},
        {{1, 1, 2024, 0, 0, 0}, 366, 0, 0, 0, 0, 0, {1, 1, 2025, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        GDateTime value(c.start.day, c.start.month, c.start.year, c.start.hour, c.start.minute,
                        c.start.second, true);
        value.Add(c.days, c.months, c.years, c.hours, c.minutes, c.seconds);
        Fields expected = c.result;
        // The zone is not under test here, so the value's own is copied into the expected fields.
        expected.zoneSign = value.GetZoneSign();
        expected.zoneHours = value.GetZoneHours();
        expected.zoneMinutes = value.GetZoneMinutes();
        ExpectFields(value, expected, "add");
    }
    GDateTime days(31, 1, 2024, true);
    days.AddDays(1);
    EXPECT_EQ(days.GetDay(), 1);
    EXPECT_EQ(days.GetMonth(), 2);
    // February plus 11 months is month 13, which carries into January 2025.
    days.AddMonths(11);
    EXPECT_EQ(days.GetMonth(), 1);
    EXPECT_EQ(days.GetYear(), 2025);
    // A month field out of range is normalised by the UTC constructor too.
    const GDateTime thirteen(1, 13, 2024, 0, 0, 0, true);
    EXPECT_EQ(thirteen.GetMonth(), 1);
    EXPECT_EQ(thirteen.GetYear(), 2025);
}

TEST_P(GDateTimeZoneTest, ExplicitZoneConstructorMatchesTheParsedText)
{
    // With a sign, hours and minutes at the end, the fields are taken as time in that zone.
    // 23:59:59 at +01:00 must therefore equal the parsed text.
    const GDateTime made(31, 1, 2024, 23, 59, 59, 1, 1, 0);
    GDateTime parsed;
    ASSERT_EQ(parsed.SetPDFDate(GBuffer("D:20240131235959+01'00'")), 1);
    EXPECT_EQ(made, parsed);
    EXPECT_EQ(PDFText(made), "D:20240131235959+01'00'");

    // The sign is an argument of its own because zero hours cannot carry a minus. 12:00 at -00:30
    // is 12:30 in UTC.
    const GDateTime halfHour(1, 6, 2024, 12, 0, 0, -1, 0, 30);
    EXPECT_EQ(PDFText(halfHour), "D:20240601120000-00'30'");
    EXPECT_EQ(halfHour.GetHour(), 12);
    EXPECT_EQ(halfHour.GetMinute(), 30);

    // A zero offset prints as Z whatever its sign.
    const GDateTime zero(1, 6, 2024, 12, 0, 0, -1, 0, 0);
    EXPECT_EQ(PDFText(zero), "D:20240601120000Z");

    // Values that differ only in the zone are the same moment.
    const GDateTime utc(31, 1, 2024, 22, 59, 59, 1, 0, 0);
    EXPECT_EQ(utc.Compare(made), 0);
    // Equality ignores the zone just as Compare does.
    EXPECT_EQ(utc, made);
    EXPECT_EQ(utc.Compare(GDateTime(31, 1, 2024, 22, 59, 58, true)), 1);
    EXPECT_EQ(utc.Compare(GDateTime(1, 2, 2024, 0, 0, 0, true)), -1);
}

TEST_P(GDateTimeZoneTest, LocalFieldsAreConvertedWithTheZoneOfThatDay)
{
    // The C library supplies the expected result. Months count from 0, so 6 is July, and -1 in
    // tm_isdst lets mktime decide whether daylight saving applies. In Berlin, noon on this day is
    // 10:00 UTC.
    tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 6;
    local.tm_mday = 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const time_t when = ::mktime(&local);
    tm utc;
    ::gmtime_r(&when, &utc);

    // The final false marks the fields as local time, to be converted with the offset of that July
    // day and not with today's.
    const GDateTime value(1, 7, 2024, 12, 0, 0, false);
    EXPECT_EQ(value.GetHour(), utc.tm_hour);
    EXPECT_EQ(value.GetDay(), utc.tm_mday);
    const GDateTime fromRecord(local, false);
    EXPECT_EQ(fromRecord, value);
    // A date without a time stands for noon, so it equals the value above.
    const GDateTime noon(1, 7, 2024, false);
    EXPECT_EQ(noon, value);

    tm back;
    // The record receives the UTC fields, while its daylight saving flag is left undecided at -1.
    value.ToTm(back);
    EXPECT_EQ(back.tm_hour, utc.tm_hour);
    EXPECT_EQ(back.tm_mon, 6);
    EXPECT_EQ(back.tm_year, 124);
    EXPECT_EQ(back.tm_isdst, -1);
}

TEST_P(GDateTimeZoneTest, LocalZoneIsTheOffsetOfNow)
{
    const time_t now = ::time(nullptr);
    tm local;
    ::localtime_r(&now, &local);
    // Starts from values that no zone gives, so an output that is not written fails the test.
    int sign = 0, hours = -1, minutes = -1;
    GDateTime::GetLocalZone(sign, hours, minutes);
    // tm_gmtoff counts seconds east of UTC: for Asia/Kolkata 5 * 3600 + 30 * 60 = 19800.
    EXPECT_EQ(sign * (hours * 3600 + minutes * 60), local.tm_gmtoff);
    EXPECT_TRUE(sign == 1 || sign == -1);

    const GDateTime current(true);
    EXPECT_EQ(current.GetZoneSign(), sign);
    EXPECT_EQ(current.GetZoneHours(), hours);
    EXPECT_EQ(current.GetZoneMinutes(), minutes);
    tm utc;
    ::gmtime_r(&now, &utc);
    // The clock was read earlier for now than for current, so a few seconds are allowed between
    // them.
    EXPECT_TRUE(current.IsWithin(GDateTime(utc, true), 5.0));
}

INSTANTIATE_TEST_SUITE_P(Zones, GDateTimeZoneTest,
                         ::testing::Values("UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         {
                             // Test names may hold only letters, digits and underscores, so the
                             // slash in a zone name is replaced.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/')
                                     c = '_';
                             return name;
                         });

TEST(GDateTimeTest, DefaultValuePrintsAsTheFirstOf1980)
{
    const GDateTime value;
    EXPECT_EQ(PDFText(value), "D:19800101000000Z");
    GDateTime copy = value;
    EXPECT_EQ(copy, value);
}

TEST(GDateTimeTest, KnownZonesGiveTheirOffsets)
{
    struct Case
    {
        const char* zone;
        int sign, hours, minutes;
    };
    // These zones have no daylight saving, so their offsets hold on whatever day the test runs.
    for (const Case& c :
         {Case{"UTC", 1, 0, 0}, Case{"Asia/Kolkata", 1, 5, 30}, Case{"Asia/Kathmandu", 1, 5, 45}})
    {
        if (!ZoneInstalled(c.zone))
            continue;
        // Lives for one pass of the loop, so each zone is undone before the next is set.
        ZoneScope zone(c.zone);
        int sign = 0, hours = -1, minutes = -1;
        GDateTime::GetLocalZone(sign, hours, minutes);
        EXPECT_EQ(sign, c.sign) << c.zone;
        EXPECT_EQ(hours, c.hours) << c.zone;
        EXPECT_EQ(minutes, c.minutes) << c.zone;
    }
    // A zone west of UTC without daylight saving.
    ZoneScope fixed("<-0330>3:30");
    // In a POSIX zone text the number counts towards the west, so 3:30 means UTC-03:30; the part
    // in angle brackets is only the name. No installed zone file is needed.
    int sign = 0, hours = -1, minutes = -1;
    GDateTime::GetLocalZone(sign, hours, minutes);
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(hours, 3);
    EXPECT_EQ(minutes, 30);
    // Local noon is stored in UTC and printed again with the local offset, so it reads as noon.
    EXPECT_EQ(PDFText(GDateTime(1, 1, 2024, 12, 0, 0, false)), "D:20240101120000-03'30'");
}

TEST(GDateTimeTest, UptimeIsSecondsSinceBoot)
{
    // Stays at -1 when the file is absent or holds no number, which then skips the comparison.
    double proc = -1;
    if (FILE* file = std::fopen("/proc/uptime", "r"))
    {
        if (std::fscanf(file, "%lf", &proc) != 1)
            proc = -1;
        std::fclose(file);
    }
    const uint32_t uptime = GDateTime::GetUptimeSeconds();
    if (proc < 0)
        GTEST_SKIP() << "no /proc/uptime";
    // The two clocks are read at slightly different moments.
    EXPECT_LE(uptime, static_cast<uint32_t>(proc) + 2);
    // The allowance is added to the uptime rather than taken from the other side, because an
    // unsigned subtraction would wrap shortly after boot.
    EXPECT_GE(uptime + 2, static_cast<uint32_t>(proc));
}

TEST(GDateTimeTest, DateAndTimeTextsComeFromTheStringTables)
{
    GBasicFramework framework;
    // Fixes the process zone, so the expected texts do not depend on the machine.
    ZoneScope zone("UTC");
    const GDateTime value(31, 1, 2024, 23, 59, 59, 1, 1, 0); // 22:59:59 UTC
    GString text;
    // An empty format and an empty language select the default date text.
    value.GetDateText(text, true, GString(), GString());
    EXPECT_EQ(text, GString("January 31, 2024"));
    value.GetTimeText(text, true, GString());
    EXPECT_EQ(text, GString("22:59:59"));
    value.GetTimeText(text, false, GString());
    EXPECT_EQ(text, GString("23:59:59")) << "without the UTC flag, the value's own zone";

    // The own zone can move the date.
    GDateTime west;
    // 23:30 at -01:00 is 00:30 UTC on the next day, and 2024 has a February 29, so the two texts
    // differ in day and month.
    ASSERT_EQ(west.SetPDFDate(GBuffer("D:20240229233000-01'00'")), 1);
    west.GetDateText(text, false, GString(), GString());
    EXPECT_EQ(text, GString("February 29, 2024"));
    west.GetDateText(text, true, GString(), GString());
    EXPECT_EQ(text, GString("March 1, 2024"));
    west.GetTimeText(text, true, GString());
    EXPECT_EQ(text, GString("00:30:00"));

    // A format of the caller's, and a language without tables falls back
    // to English.
    value.GetDateText(text, true, GString("%1. %2 %3"), GString("deDE"));
    // The placeholders are numbered: %1 is the day, %2 the name of the month and %3 the year, so a
    // format can put them in its own order.
    EXPECT_EQ(text, GString("31. January 2024"));
    value.GetDateText(text, true, GString(), GString("enUS"));
    EXPECT_EQ(text, GString("January 31, 2024"));
    // In a time format %3 is the hour, so the numbers do not follow the order of the default text.
    value.GetTimeText(text, true, GString("%3h%2m%1s"));
    EXPECT_EQ(text, GString("22h59m59s"));
    // Single digits are padded with a zero to two places.
    GDateTime(5, 6, 2024, 7, 8, 9, true).GetTimeText(text, true, GString());
    EXPECT_EQ(text, GString("07:08:09"));
}
