#pragma once

// Date-tagged variants of a picture: beside Splash.png, Splash_1224.png is
// the picture of 24 December, Splash_20261224.png that of one day,
// Splash_1201-1226.png that of 1 to 25 December each year and
// Splash_20261201-20270101.png that of one span. The variant of the day
// replaces the picture.

#include <QDate>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// The variant of the picture for today, or the picture itself.
QFileInfo SelectSeasonalPicture(const QFileInfo& picture);
// The variant of the picture for the date, or the picture itself.
QFileInfo SelectSeasonalPicture(const QFileInfo& picture, const QDate& date);
// The choice among the given names of entries of the picture's folder,
// walked from the last to the first (names of other pictures are skipped).
QFileInfo SelectSeasonalPictureAmong(const QFileInfo& picture, const QDate& date, const QStringList& entries);

// Whether the tag (MMdd, yyyyMMdd, MMdd-MMdd or yyyyMMdd-yyyyMMdd) covers
// the date; a range covers its first day, not its last.
bool DateTagMatches(const QDate& date, const QString& tag);
// Whether the tag is well formed: months 1 to 12, days 1 to 31, the ends of
// a range differ (a dated range runs forward).
bool IsValidDateTag(const QString& tag);
// Whether the candidate shall replace the best tag found so far: a valid tag
// beats an invalid one, a single day beats a range, a dated form beats a
// yearly one, and of two ranges the later start, then the earlier end, wins.
bool IsBetterDateTag(const QString& best, const QString& candidate);
