#pragma once

#include <cstdint>
#include <ctime>

class GBuffer;
class GString;

// A moment in UTC with the offset of the zone it was taken in. The six
// calendar fields always hold UTC; the zone fields (local = UTC + sign *
// (hours, minutes)) only serve for display and the PDF date text. Calendar
// arithmetic is done in UTC, so no daylight-saving change of the process's
// own zone moves a value.
class GDateTime
{
public:
    // 1 January 1980, 00:00:00, zone +00'00'; with true, the current time in
    // the current local zone.
    explicit GDateTime(bool now = false);
    // Fields in UTC when isUTC, else local time converted to UTC; the zone
    // is the current local offset.
    GDateTime(int day, int month, int year, int hour, int minute, int second, bool isUTC);
    // 12:00:00 of that day.
    GDateTime(int day, int month, int year, bool isUTC);
    GDateTime(const tm& record, bool isUTC);
    // Fields in local time of the given zone; the zone is kept as given.
    GDateTime(int day, int month, int year, int hour, int minute, int second, int zoneSign, int zoneHours,
              int zoneMinutes);

    int GetDay() const { return mDay; }
    int GetMonth() const { return mMonth; }
    int GetYear() const { return mYear; }
    int GetHour() const { return mHour; }
    int GetMinute() const { return mMinute; }
    int GetSecond() const { return mSecond; }
    int GetZoneSign() const { return mZoneSign; }
    int GetZoneHours() const { return mZoneHours; }
    int GetZoneMinutes() const { return mZoneMinutes; }

    // The UTC fields as a C calendar record (daylight-saving flag -1).
    void ToTm(tm& record) const;

    // "D:YYYYMMDDHHmmSSZ" or "D:YYYYMMDDHHmmSS+HH'mm'" in the value's zone.
    void GetPDFDate(GBuffer& out) const;
    GString GetPDFDate() const;
    // 0 when the text is no PDF date (the value is unchanged), 1 for a
    // four-digit year, 2 for the old five-digit year form ("19124" = 2024).
    int32_t SetPDFDate(const GBuffer& text);
    static int32_t IsValidPDFDate(const GBuffer& text);

    // Localised texts from the string tables: an empty format takes string
    // 2413 (date) or 2414 (time). Without the UTC flag, the fields of the
    // value's own zone are used.
    void GetDateText(GString& out, bool utc, const GString& format, const GString& language) const;
    void GetTimeText(GString& out, bool utc, const GString& format) const;

    // The zone fields are ignored by comparison and arithmetic.
    int Compare(const GDateTime& other) const;
    bool operator==(const GDateTime& other) const;
    bool operator!=(const GDateTime& other) const { return !(*this == other); }
    double SecondsSince(const GDateTime& other) const;
    int32_t DaysSince(const GDateTime& other) const;
    bool IsWithin(const GDateTime& other, double seconds) const;

    void AddDays(int32_t days);
    void AddMonths(int32_t months);
    void Add(int32_t days, int32_t months, int32_t years, int32_t hours, int32_t minutes, int32_t seconds);

    // The current offset of local time from UTC.
    static void GetLocalZone(int& sign, int& hours, int& minutes);
    // Whole seconds since the system started; 0 when unknown.
    static uint32_t GetUptimeSeconds();

    // Registers the English month names and date and time formats.
    static void AddBuiltInStrings();

private:
    void SetFields(int day, int month, int year, int hour, int minute, int second);
    void SetFromLocal(int day, int month, int year, int hour, int minute, int second);
    void SetFromTime(time_t time);
    void Normalize();
    // The calendar fields moved into the value's own zone.
    void GetZoneFields(tm& record) const;
    bool ToTime(time_t& time) const;

    int32_t mDay;
    int32_t mMonth;
    int32_t mYear;
    int32_t mHour;
    int32_t mMinute;
    int32_t mSecond;
    int32_t mZoneSign;
    int32_t mZoneHours;
    int32_t mZoneMinutes;
};
