#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "foundation/core/GDateTime.h"

// Dates between the foundation (fields in UTC) and Qt.

// That day at 12:00:00; a local date is converted to UTC unless isUTC.
GDateTime QDateToGDateTime(const QDate& date, bool isUTC);
// Local times keep their wall-clock fields (the foundation converts them);
// times in UTC, at an offset or in a time zone are taken at their UTC
// instant. Milliseconds are dropped.
GDateTime QDateTimeToGDateTime(const QDateTime& dateTime);
// In UTC when keepUTC, else in local time.
QDateTime GDateTimeToQDateTime(const GDateTime& dateTime, bool keepUTC);
QDate GDateTimeToQDate(const GDateTime& dateTime, bool keepUTC);
QTime GDateTimeToQTime(const GDateTime& dateTime, bool keepUTC);
