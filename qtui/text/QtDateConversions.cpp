/*
 * Converts by copying calendar and clock fields together with a flag that says whether they are
 * UTC. Towards Qt the foundation's fields are read as UTC first and shifted to local time only on
 * request.
 */
#include "qtui/text/QtDateConversions.h"

GDateTime QDateToGDateTime(const QDate& date, bool isUTC)
{
    return GDateTime(date.day(), date.month(), date.year(), isUTC);
}

GDateTime QDateTimeToGDateTime(const QDateTime& dateTime)
{
    // Only local time is wall-clock time; an offset or a zone must not be
    // read as the machine's own zone.
    const bool isLocal = dateTime.timeSpec() == Qt::LocalTime;
    // For example, 14:30 at offset +02:00 is passed on as 12:30 with the UTC flag set.
    const QDateTime value = isLocal ? dateTime : dateTime.toUTC();
    const QDate date = value.date();
    const QTime time = value.time();
    return GDateTime(date.day(), date.month(), date.year(), time.hour(), time.minute(), time.second(),
                     !isLocal);
}

QDateTime GDateTimeToQDateTime(const GDateTime& dateTime, bool keepUTC)
{
    const QDateTime utc(QDate(dateTime.GetYear(), dateTime.GetMonth(), dateTime.GetDay()),
                        QTime(dateTime.GetHour(), dateTime.GetMinute(), dateTime.GetSecond()), Qt::UTC);
    return keepUTC ? utc : utc.toLocalTime();
}

QDate GDateTimeToQDate(const GDateTime& dateTime, bool keepUTC)
{
    // The date is taken after the shift: 23:30 UTC on 31 May gives 1 June in a zone one hour
    // ahead.
    return GDateTimeToQDateTime(dateTime, keepUTC).date();
}

QTime GDateTimeToQTime(const GDateTime& dateTime, bool keepUTC)
{
    return GDateTimeToQDateTime(dateTime, keepUTC).time();
}
