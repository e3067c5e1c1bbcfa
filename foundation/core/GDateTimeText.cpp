// The localised date and time texts of GDateTime.

#include "foundation/core/GDateTime.h"

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GStringSource.h"
#include "foundation/text/GString.h"

#include <cstdio>

namespace
{

// The months must stay in calendar order, since GetDateText adds the month's number to a base ID.
// The date pattern's arguments are day, month name and year, so "%2 %1, %3" reads "March 5, 2024";
// those of the time pattern are second, minute and hour.
const GStringTableEntry kDateStrings[] = {
    {2401, "January"}, {-1, "February"}, {-1, "March"},       {-1, "April"},      {-1, "May"},
    {-1, "June"},      {-1, "July"},     {-1, "August"},      {-1, "September"},  {-1, "October"},
    {-1, "November"},  {-1, "December"}, {2413, "%2 %1, %3"}, {2414, "%3:%2:%1"},
};

// The text of an ID: the current lookup without a language, else that
// language's table and then the English one.
GString LookUp(int32_t id, const GString& language)
{
    if (language.IsEmpty())
        return GStringSource::GetString(id);
    GString text;
    if (!GStringSource::GetString(language, id, text))
        GStringSource::GetString(GString("enUS"), id, text);
    return text;
}

// Pads with a zero, so 7 becomes "07"; the day in a date text is not padded.
GString TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02u", static_cast<unsigned>(value));
    return GString(text);
}
} // namespace

void GDateTime::AddBuiltInStrings()
{
    GStringSource::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kDateStrings,
                                     static_cast<int>(sizeof(kDateStrings) / sizeof(kDateStrings[0])), false);
}

void GDateTime::GetDateText(GString& out, bool utc, const GString& format, const GString& language) const
{
    tm fields;
    if (utc)
        ToTm(fields);
    else
        GetZoneFields(fields);
    // The pattern is put into out first, and Format then replaces it with the finished text.
    out = format.IsEmpty() ? LookUp(GMessageID::kDateFormat, language) : format;
    // tm_mon counts from 0, so January looks up the base ID plus 1.
    out.Format(GString(fields.tm_mday), LookUp(GMessageID::kMonthNames + fields.tm_mon + 1, language),
               GString(fields.tm_year + 1900));
}

void GDateTime::GetTimeText(GString& out, bool utc, const GString& format) const
{
    tm fields;
    if (utc)
        ToTm(fields);
    else
        GetZoneFields(fields);
    // There is no language argument here, so the default pattern comes from the current lookup.
    out = format.IsEmpty() ? GStringSource::GetString(GMessageID::kTimeFormat) : format;
    out.Format(TwoDigits(fields.tm_sec), TwoDigits(fields.tm_min), TwoDigits(fields.tm_hour));
}
