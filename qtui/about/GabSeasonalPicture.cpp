/*
 * Picks the variant of a picture whose file name carries a date tag covering a given day. The
 * folder's file names are listed and walked once; each name is cut down to its tag, DateTagMatches
 * tests it against the day, and IsBetterDateTag compares it with the best tag so far. Dates are
 * compared as text, which works because the tags have fixed widths, leading zeros and the largest
 * unit first. When nothing fits, the picture passed in is returned.
 */
#include "qtui/about/GabSeasonalPicture.h"

#include <QDir>

namespace
{

// Every character an ASCII digit; the value in value.
bool ParseDigits(QStringView text, int& value)
{
    if (text.isEmpty())
        return false;
    value = 0;
    for (const QChar c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
        // Callers pass at most four digits, so the value cannot overflow.
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

bool IsValidDay(QStringView tag)
{
    int month = 0;
    int day = 0;
    // The day limit is 31 in every month. This lets 0201-0231 stand for all of February, with or
    // without a leap day, as the end itself is not covered.
    return tag.size() == 4 && ParseDigits(tag.first(2), month) && ParseDigits(tag.sliced(2), day) &&
           month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsValidDate(QStringView tag)
{
    int year = 0;
    return tag.size() == 8 && ParseDigits(tag.first(4), year) && IsValidDay(tag.sliced(4));
}

bool IsRange(const QString& tag)
{
    // Nine characters are MMdd-MMdd and seventeen are yyyyMMdd-yyyyMMdd; this looks at the length
    // only, so the tag must have been validated before.
    return tag.size() == 9 || tag.size() == 17;
}

} // namespace

bool DateTagMatches(const QDate& date, const QString& tag)
{
    switch (tag.size())
    {
    case 4:
        return tag == date.toString(u"MMdd");
    case 8:
        return tag == date.toString(u"yyyyMMdd");
    case 9:
    {
        if (tag[4] != u'-')
            return false;
        const QString start = tag.first(4);
        const QString end = tag.last(4);
        const QString today = date.toString(u"MMdd");
        if (start <= end)
            return start <= today && today < end;
        // The range runs over the new year. 1220-0106 covers 1231 because it is not before 1220,
        // and 0103 because it is before 0106, but not 0106 itself.
        return today >= start || today < end;
    }
    case 17:
    {
        if (tag[8] != u'-')
            return false;
        const QString start = tag.first(8);
        const QString end = tag.last(8);
        const QString today = date.toString(u"yyyyMMdd");
        // A dated range names its years, so it has no wrap over the new year.
        if (start > end)
            return false;
        return start <= today && today < end;
    }
    default:
        return false;
    }
}

bool IsValidDateTag(const QString& tag)
{
    const QStringView view(tag);
    switch (tag.size())
    {
    case 4:
        return IsValidDay(view);
    case 8:
        return IsValidDate(view);
    case 9:
        return view[4] == u'-' && IsValidDay(view.first(4)) && IsValidDay(view.last(4)) &&
               view.first(4) != view.last(4);
    case 17:
        return view[8] == u'-' && IsValidDate(view.first(8)) && IsValidDate(view.last(8)) &&
               view.first(8) < view.last(8);
    default:
        return false;
    }
}

bool IsBetterDateTag(const QString& best, const QString& candidate)
{
    const bool candidateValid = IsValidDateTag(candidate);
    // The search starts with an empty best tag, and no invalid candidate sorts before an empty
    // text. So a tag such as 1200-1232, which matches 1224 as text, is never chosen.
    if (!IsValidDateTag(best))
        return candidateValid || candidate < best;
    // An equal tag does not replace the best one, so of names that differ only in letter case the
    // one met first stays.
    if (!candidateValid || candidate == best)
        return false;
    if (IsRange(best))
    {
        if (!IsRange(candidate))
            return true;
        // From here both are ranges, and the longer, dated form wins before any start or end is
        // compared.
        if (best.size() == 9 && candidate.size() == 17)
            return true;
        if (candidate.size() < best.size())
            return false;
        const qsizetype part = best.size() == 9 ? 4 : 8;
        const QString bestStart = best.first(part);
        const QString candidateStart = candidate.first(part);
        // With 1201-1226 as the best tag, 1220-1226 replaces it, since it starts later. With equal
        // starts, 1201-1225 would replace it through the earlier end.
        if (bestStart < candidateStart)
            return true;
        return bestStart == candidateStart && candidate.last(part) < best.last(part);
    }
    if (IsRange(candidate))
        return false;
    if (best.size() != candidate.size())
        return best.size() == 4;
    // Two different single days of the same form cannot both match one date, so this order matters
    // only to callers that compare tags without matching them first.
    return candidate < best;
}

QFileInfo SelectSeasonalPictureAmong(const QFileInfo& picture, const QDate& date, const QStringList& entries)
{
    // A variant's name is the base name, "_", the tag, "." and the suffix,
    // in any letter case. Compared as text, not as a name pattern, so that a
    // base name with pattern characters names only its own variants.
    const QString prefix = picture.completeBaseName() + u'_';
    const QString suffix = u'.' + picture.suffix();
    QString bestTag;
    QString bestName;
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
    {
        const QString& name = entries[i];
        // The length test keeps prefix and suffix from overlapping, so the tag length below cannot
        // be negative.
        if (name.size() < prefix.size() + suffix.size() || !name.startsWith(prefix, Qt::CaseInsensitive) ||
            !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // For "Splash_20261224.png" the prefix takes 7 and the suffix 4 of 19 characters, which
        // leaves the 8 of the tag. An empty tag is refused by DateTagMatches.
        const QString tag = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (DateTagMatches(date, tag) && IsBetterDateTag(bestTag, tag))
        {
            bestName = name;
            bestTag = tag;
        }
    }
    if (bestName.isEmpty())
        return picture;
    return QFileInfo(picture.dir(), bestName);
}

QFileInfo SelectSeasonalPicture(const QFileInfo& picture, const QDate& date)
{
    const QStringList entries = picture.dir().entryList(QDir::Files, QDir::Unsorted);
    if (entries.isEmpty())
        return picture;
    return SelectSeasonalPictureAmong(picture, date, entries);
}

QFileInfo SelectSeasonalPicture(const QFileInfo& picture)
{
    return SelectSeasonalPicture(picture, QDate::currentDate());
}
