// Picture variants with arbitrary tags: the choice never crashes and never
// takes a tag that is invalid or does not cover the date.

#include "qtui/about/GabSeasonalPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const QDate date(2020 + data[0] % 12, 1 + data[1] % 12, 1 + data[2] % 31);
    // The rest: tags separated by newlines, as Latin-1 text.
    const QStringList tags =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3))
            .split(u'\n');
    QStringList entries;
    for (const QString& tag : tags)
    {
        if (tag.contains(u'/'))
            continue;
        entries.append("Splash_" + tag + ".png");
        IsValidDateTag(tag);
        DateTagMatches(date, tag);
        IsBetterDateTag(tags.first(), tag);
    }
    const QFileInfo picture("/nowhere/Splash.png");
    const QFileInfo chosen = SelectSeasonalPictureAmong(picture, date, entries);
    if (chosen != picture)
    {
        const QString name = chosen.fileName();
        const QString tag = name.mid(7, name.size() - 7 - 4);
        if (!IsValidDateTag(tag) || !DateTagMatches(date, tag))
            std::abort();
    }
    return 0;
}
