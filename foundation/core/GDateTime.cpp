/*
 * Converts between calendar fields, time_t values and PDF date texts, with UTC as the stored form.
 * Local or zoned input is turned into UTC on the way in, and the zone comes back in when a text
 * for display or a PDF is made. Arithmetic and differences go from the fields to time_t, and sums
 * go back through SetFromTime. Fields outside their range are allowed as input, because the C
 * library's conversion carries them over into the next larger field. Parsing a PDF date fills a
 * separate record first, so a rejected text changes nothing.
 */
#include "foundation/core/GDateTime.h"

#include "foundation/core/GBuffer.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GString.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The C record counts months from 0 and years from 1900, so March 2024 becomes tm_mon 2 and
// tm_year 124.
tm MakeRecord(int day, int month, int year, int hour, int minute, int second)
{
    tm record{};
    record.tm_sec = second;
    record.tm_min = minute;
    record.tm_hour = hour;
    record.tm_mday = day;
    record.tm_mon = month - 1;
    record.tm_year = year - 1900;
    // A negative flag lets mktime work out whether daylight saving applies at that local time; 0
    // would read a summer time as standard time.
    record.tm_isdst = -1;
    return record;
}

// timegm and mktime return -1 both for failure and for one valid second.
bool UTCTime(tm record, time_t& time)
{
    // Cleared first because a successful call need not reset errno. With an old error left in it,
    // 23:59:59 on 31 December 1969 UTC, whose time is -1, would be taken for a failure.
    errno = 0;
    time = ::timegm(&record);
    return time != static_cast<time_t>(-1) || errno == 0;
}

// The same test as in UTCTime, but the record is read in the process's own time zone.
bool LocalTime(tm record, time_t& time)
{
    errno = 0;
    time = ::mktime(&record);
    return time != static_cast<time_t>(-1) || errno == 0;
}

// The sign covers both parts: -1, 3, 30 gives -12600 seconds.
int ZoneSeconds(int sign, int hours, int minutes)
{
    return sign * (hours * 3600 + minutes * 60);
}

// Reads up to maxDigits decimal digits at text[pos]; false, with value
// unchanged, when there is none. No blank or sign is taken.
bool ReadDigits(const char* text, int length, int& pos, int maxDigits, unsigned int& value)
{
    // Collected apart from value, so that the caller's default survives when no digit is found.
    unsigned int read = 0;
    int count = 0;
    while (count < maxDigits && pos < length && text[pos] >= '0' && text[pos] <= '9')
    {
        read = read * 10 + static_cast<unsigned int>(text[pos] - '0');
        ++pos;
        ++count;
    }
    if (count > 0)
        value = read;
    return count > 0;
}

// The result of a parse before normalisation. The zone offset has already been taken off the hour
// and minute, so these two may be negative or too large until SetFields carries them over.
struct ParsedPDFDate
{
    int mFields[6]; // day, month, year, hour, minute, second (UTC)
    bool mHasZone;
    int mZoneSign;
    int mZoneHours;
    int mZoneMinutes;
};

// Returns the codes of SetPDFDate and writes parsed only once the text is accepted. A year alone
// is enough: the other fields then stand at 1 January, 00:00:00.
int32_t ParsePDFDate(const GBuffer& text, ParsedPDFDate& parsed)
{
    const char* data = text.GetData();
    int length = text.GetLength();
    // Two characters are needed before data[1] can be read below.
    if (length < 2)
        return 0;
    if (data[0] == 'D')
    {
        if (data[1] != ':')
            return 0;
        data += 2;
        length -= 2;
    }
    // Room for a year; the test for the old year form also relies on it when it reads the first
    // three characters.
    if (length < 4)
        return 0;

    // The zone mark is looked for first because it ends the calendar digits. One within the first
    // four characters would cut the year short, so such a text is refused.
    int zoneAt = -1;
    for (int i = 0; i < length; ++i)
    {
        if (data[i] == '+' || data[i] == '-' || data[i] == 'Z')
        {
            zoneAt = i;
            break;
        }
    }
    if (zoneAt >= 0 && zoneAt < 4)
        return 0;
    const int digitCount = zoneAt >= 0 ? zoneAt : length;

    // Some old writers put "19" in front of the years since 1900 ("19124"
    // for 2024). Such a text has an odd number of digits (five for the year,
    // two for each further field), which tells it from a four-digit year of
    // 1910 to 1919.
    int leadingDigits = 0;
    while (leadingDigits < digitCount && data[leadingDigits] >= '0' && data[leadingDigits] <= '9')
        ++leadingDigits;
    // For example "191240315" has nine leading digits and splits into 19124, 03 and 15, while
    // "19120315" has eight and stays 1912, 03 and 15.
    const bool fiveDigitYear = data[0] == '1' && data[1] == '9' && data[2] == '1' && leadingDigits % 2 == 1;
    unsigned int values[6] = {2000, 1, 1, 0, 0, 0}; // year, month, day, hour, minute, second
    int pos = 0;
    if (!ReadDigits(data, digitCount, pos, fiveDigitYear ? 5 : 4, values[0]))
        return 0;
    if (fiveDigitYear)
    {
        // Fewer than five digits can end up here: "191x" has three leading digits, reads as 191
        // and is no date.
        if (values[0] < 17100)
            return 0;
        // The number is 19000 plus the years since 1900, and 19000 - 17100 = 1900, so 19124
        // becomes 2024.
        values[0] -= 17100;
    }
    for (int field = 1; field < 6; ++field)
    {
        // The first field without a digit ends the reading, and it and the later ones keep their
        // defaults.
        if (!ReadDigits(data, digitCount, pos, 2, values[field]))
            break;
    }
    const unsigned int year = values[0], month = values[1], day = values[2];
    const unsigned int hour = values[3], minute = values[4], second = values[5];
    // Checked before the zone is applied, since the shift may rightly leave the range. The day is
    // held against 31 whatever the month, so 31 April passes here and SetFields turns it into 1
    // May.
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour >= 24 || minute >= 60 || second >= 60)
        return 0;

    // Reordered from year first, as the text has it, to day first, as SetFields takes it.
    int fields[6] = {static_cast<int>(day),  static_cast<int>(month),  static_cast<int>(year),
                     static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second)};
    parsed.mHasZone = false;
    parsed.mZoneSign = 1;
    parsed.mZoneHours = 0;
    parsed.mZoneMinutes = 0;
    if (zoneAt >= 0)
    {
        parsed.mHasZone = true;
        if (data[zoneAt] != 'Z')
        {
            parsed.mZoneSign = data[zoneAt] == '-' ? -1 : 1;
            int at = zoneAt + 1;
            unsigned int zoneHours = 0, zoneMinutes = 0;
            // The minutes follow an apostrophe: +05'30' gives 5 and 30, and +05 alone gives 5 and
            // 0.
            if (ReadDigits(data, length, at, 2, zoneHours) && at < length && data[at] == '\'')
            {
                ++at;
                ReadDigits(data, length, at, 2, zoneMinutes);
            }
            parsed.mZoneHours = static_cast<int>(zoneHours);
            parsed.mZoneMinutes = static_cast<int>(zoneMinutes);
            // Local time is UTC plus the offset, so the offset is subtracted: 01:00 at +02'00'
            // gives hour -1, which SetFields later turns into 23:00 of the day before.
            fields[3] -= parsed.mZoneSign * parsed.mZoneHours;
            fields[4] -= parsed.mZoneSign * parsed.mZoneMinutes;
        }
    }
    std::memcpy(parsed.mFields, fields, sizeof(fields));
    return fiveDigitYear ? 2 : 1;
}
} // namespace

// The other constructors with separate fields end up delegating here, so the members hold a valid
// date before any conversion that might fail.
GDateTime::GDateTime(bool now)
    : mDay(1), mMonth(1), mYear(1980), mHour(0), mMinute(0), mSecond(0), mZoneSign(1), mZoneHours(0),
      mZoneMinutes(0)
{
    if (now)
    {
        SetFromTime(::time(nullptr));
        GetLocalZone(mZoneSign, mZoneHours, mZoneMinutes);
    }
}

GDateTime::GDateTime(int day, int month, int year, int hour, int minute, int second, bool isUTC)
    : GDateTime(false)
{
    if (isUTC)
        SetFields(day, month, year, hour, minute, second);
    else
        SetFromLocal(day, month, year, hour, minute, second);
    GetLocalZone(mZoneSign, mZoneHours, mZoneMinutes);
}

GDateTime::GDateTime(int day, int month, int year, bool isUTC) : GDateTime(day, month, year, 12, 0, 0, isUTC)
{
}

// Undoes the record's month and year offsets. Its daylight-saving flag is not passed on, so for
// local input mktime decides that anew.
GDateTime::GDateTime(const tm& record, bool isUTC)
    : GDateTime(record.tm_mday, record.tm_mon + 1, record.tm_year + 1900, record.tm_hour, record.tm_min,
                record.tm_sec, isUTC)
{
}

// Reads the fields as if they were UTC and then takes the zone's offset off: 12:00 at +02'00' is
// stored as 10:00. The process's own zone plays no part.
GDateTime::GDateTime(int day, int month, int year, int hour, int minute, int second, int zoneSign,
                     int zoneHours, int zoneMinutes)
    : GDateTime(false)
{
    time_t time;
    if (UTCTime(MakeRecord(day, month, year, hour, minute, second), time))
        SetFromTime(time - ZoneSeconds(zoneSign, zoneHours, zoneMinutes));
    else
        SetFields(day, month, year, hour, minute, second);
    mZoneSign = zoneSign;
    mZoneHours = zoneHours;
    mZoneMinutes = zoneMinutes;
}

// Accepts fields outside their range: 32 January becomes 1 February. If they cannot be converted,
// they stay as given.
void GDateTime::SetFields(int day, int month, int year, int hour, int minute, int second)
{
    mDay = day;
    mMonth = month;
    mYear = year;
    mHour = hour;
    mMinute = minute;
    mSecond = second;
    Normalize();
}

// Goes through time_t: mktime reads the fields as local time and SetFromTime writes the same
// moment back as UTC.
void GDateTime::SetFromLocal(int day, int month, int year, int hour, int minute, int second)
{
    time_t time;
    if (LocalTime(MakeRecord(day, month, year, hour, minute, second), time))
        SetFromTime(time);
    else
        SetFields(day, month, year, hour, minute, second);
}

// Replaces the six calendar fields together and leaves the zone alone. When the C library cannot
// express the time, the value keeps what it had.
void GDateTime::SetFromTime(time_t time)
{
    tm record;
    if (::gmtime_r(&time, &record) == nullptr)
        return;
    mDay = record.tm_mday;
    mMonth = record.tm_mon + 1;
    mYear = record.tm_year + 1900;
    mHour = record.tm_hour;
    mMinute = record.tm_min;
    mSecond = record.tm_sec;
}

// The fields hold UTC, so they are normalised in UTC: the local-time
// conversion would move them by an hour near a daylight-saving change.
void GDateTime::Normalize()
{
    time_t time;
    if (ToTime(time))
        SetFromTime(time);
}

bool GDateTime::ToTime(time_t& time) const
{
    return UTCTime(MakeRecord(mDay, mMonth, mYear, mHour, mMinute, mSecond), time);
}

// Adds the value's own offset to the UTC time, so 23:00 at +02'00' gives 01:00 of the next day.
// gmtime_r then splits the shifted time without bringing in the process's zone. If a conversion
// fails, the record gets the UTC fields.
void GDateTime::GetZoneFields(tm& record) const
{
    time_t time;
    if (ToTime(time))
    {
        time += ZoneSeconds(mZoneSign, mZoneHours, mZoneMinutes);
        if (::gmtime_r(&time, &record) != nullptr)
            return;
    }
    record = MakeRecord(mDay, mMonth, mYear, mHour, mMinute, mSecond);
}

void GDateTime::ToTm(tm& record) const
{
    record = MakeRecord(mDay, mMonth, mYear, mHour, mMinute, mSecond);
}

void GDateTime::GetPDFDate(GBuffer& out) const
{
    tm local;
    GetZoneFields(local);
    const unsigned year = static_cast<unsigned>(local.tm_year + 1900);
    const unsigned month = static_cast<unsigned>(local.tm_mon + 1);
    const unsigned day = static_cast<unsigned>(local.tm_mday);
    const unsigned hour = static_cast<unsigned>(local.tm_hour);
    const unsigned minute = static_cast<unsigned>(local.tm_min);
    const unsigned second = static_cast<unsigned>(local.tm_sec);
    char text[64];
    int length;
    // A zero offset is written as Z, without hours and minutes.
    if (mZoneHours <= 0 && mZoneMinutes <= 0)
    {
        std::snprintf(text, sizeof(text), "D:%04u%02u%02u%02u%02u%02uZ", year, month, day, hour, minute,
                      second);
        // "D:", fourteen digits and Z make 17 characters; in the other form the sign and 00'00'
        // take the place of Z and make 23.
        length = 17;
    }
    else
    {
        std::snprintf(text, sizeof(text), "D:%04u%02u%02u%02u%02u%02u%c%02u'%02u'", year, month, day, hour,
                      minute, second, mZoneSign < 0 ? '-' : '+', static_cast<unsigned>(mZoneHours),
                      static_cast<unsigned>(mZoneMinutes));
        length = 23;
    }
    const int written = static_cast<int>(std::strlen(text));
    out.Assign(text, written < length ? written : length);
}

GString GDateTime::GetPDFDate() const
{
    GBuffer text;
    GetPDFDate(text);
    return GString(std::move(text), GPlatformEncoding::GetSystemEncoding());
}

int32_t GDateTime::SetPDFDate(const GBuffer& text)
{
    ParsedPDFDate parsed;
    const int32_t result = ParsePDFDate(text, parsed);
    if (result == 0)
        return 0;
    // A text without a zone leaves the value's present zone in place, and its fields are taken as
    // UTC.
    if (parsed.mHasZone)
    {
        mZoneSign = parsed.mZoneSign;
        mZoneHours = parsed.mZoneHours;
        mZoneMinutes = parsed.mZoneMinutes;
    }
    SetFields(parsed.mFields[0], parsed.mFields[1], parsed.mFields[2], parsed.mFields[3], parsed.mFields[4],
              parsed.mFields[5]);
    return result;
}

// Runs the same parser as SetPDFDate, so both accept the same texts with the same codes.
int32_t GDateTime::IsValidPDFDate(const GBuffer& text)
{
    ParsedPDFDate parsed;
    return ParsePDFDate(text, parsed);
}

// Compares from the year down to the second, and the first difference decides. This gives the
// order in time because both sides hold UTC fields.
int GDateTime::Compare(const GDateTime& other) const
{
    const int32_t mine[6] = {mYear, mMonth, mDay, mHour, mMinute, mSecond};
    const int32_t theirs[6] = {other.mYear, other.mMonth,  other.mDay,
                               other.mHour, other.mMinute, other.mSecond};
    for (int i = 0; i < 6; ++i)
    {
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    }
    return 0;
}

bool GDateTime::operator==(const GDateTime& other) const
{
    return Compare(other) == 0;
}

// Both values hold UTC, so the difference is taken in UTC: the local-time
// conversion would add or drop an hour across a daylight-saving change.
double GDateTime::SecondsSince(const GDateTime& other) const
{
    time_t mine, theirs;
    // A value that cannot be converted gives a difference of 0, the same as two equal moments.
    if (!ToTime(mine) || !other.ToTime(theirs))
        return 0;
    return static_cast<double>(mine) - static_cast<double>(theirs);
}

// The cast drops the fraction towards zero, so 36 hours give 1 day and -36 hours give -1.
int32_t GDateTime::DaysSince(const GDateTime& other) const
{
    return static_cast<int32_t>(SecondsSince(other) / 86400);
}

// The limit itself is outside: two values 60 seconds apart are not within 60. Conversion is done
// here and not through SecondsSince, whose 0 on failure would count as close.
bool GDateTime::IsWithin(const GDateTime& other, double seconds) const
{
    time_t mine, theirs;
    if (!ToTime(mine) || !other.ToTime(theirs))
        return false;
    return std::abs(static_cast<double>(mine) - static_cast<double>(theirs)) < seconds;
}

void GDateTime::AddDays(int32_t days)
{
    Add(days, 0, 0, 0, 0, 0);
}

void GDateTime::AddMonths(int32_t months)
{
    Add(0, months, 0, 0, 0, 0);
}

// Months and years move the calendar fields (31 January plus one month is
// 2 or 3 March, as the C library normalises); the rest is added in seconds.
void GDateTime::Add(int32_t days, int32_t months, int32_t years, int32_t hours, int32_t minutes,
                    int32_t seconds)
{
    // The month is counted from 0 so that division yields whole years, in 64 bits so that large
    // arguments cannot overflow.
    long long month0 = static_cast<long long>(mMonth) - 1 + months;
    long long year = static_cast<long long>(mYear) + years + month0 / 12;
    month0 %= 12;
    // Division rounds towards zero, so a negative remainder needs one year less: January minus one
    // month gives -1, which becomes 11, December, of the year before.
    if (month0 < 0)
    {
        month0 += 12;
        --year;
    }
    // The year must fit an int, and so must the year minus 1900 that MakeRecord computes. Outside
    // these bounds the value stays unchanged.
    if (year < INT_MIN + 1900 || year > INT_MAX)
        return;
    time_t time;
    if (!UTCTime(
            MakeRecord(mDay, static_cast<int>(month0) + 1, static_cast<int>(year), mHour, mMinute, mSecond),
            time))
        return;
    // Widened before multiplying, because days times 86400 exceeds 32 bits from 24856 days on.
    const long long delta = static_cast<long long>(days) * 86400 + static_cast<long long>(hours) * 3600 +
                            static_cast<long long>(minutes) * 60 + seconds;
    SetFromTime(static_cast<time_t>(time + delta));
}

// Splits the offset in force at this moment, daylight saving included: -12600 seconds give -1, 3
// and 30. If local time cannot be had, the result is +00'00'.
void GDateTime::GetLocalZone(int& sign, int& hours, int& minutes)
{
    const time_t now = ::time(nullptr);
    tm local;
    long offset = 0;
    if (::localtime_r(&now, &local) != nullptr)
        offset = local.tm_gmtoff;
    sign = offset < 0 ? -1 : 1;
    const long magnitude = offset < 0 ? -offset : offset;
    hours = static_cast<int>(magnitude / 3600);
    minutes = static_cast<int>((magnitude % 3600) / 60);
}

uint32_t GDateTime::GetUptimeSeconds()
{
    timespec since;
    // The boot-time clock goes on counting while the system is suspended, which the monotonic
    // clock does not do on Linux.
    if (::clock_gettime(CLOCK_BOOTTIME, &since) != 0 || since.tv_sec < 0)
        return 0;
    return static_cast<uint32_t>(since.tv_sec);
}
