/*
 * Converts texts, buffers, paths, lists, dates and interned names between Qt's types and the
 * foundation's, mostly in both directions. Many tests make a round trip and compare the result
 * with the start, while others pin what a conversion changes, such as line ends, text after a NUL
 * and milliseconds. The fixture keeps a GBasicFramework alive around each test body.
 */
#include "qtui/text/QtDateConversions.h"
#include "qtui/text/QtListConversions.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace
{
class QtConversionsTest : public ::testing::Test
{
protected:
    GBasicFramework mFoundation;
};

QString FromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST_F(QtConversionsTest, LineEndsTowardsQtBecomeLineFeeds)
{
    // Holds a CR LF pair, a lone CR and a lone LF. The pair must give one line feed, not two.
    const GString text("a\r\nb\rc\nd");
    EXPECT_EQ(GStringToQString(text), QStringLiteral("a\nb\nc\nd"));
    // The way back keeps the line feeds as they are.
    EXPECT_EQ(GStringToQString(QStringToGString(QStringLiteral("x\ny\n"))), QStringLiteral("x\ny\n"));
    EXPECT_EQ(BufferToQString(GBuffer("a\r\nb\rc\nd")), QStringLiteral("a\nb\nc\nd"));
}

TEST_F(QtConversionsTest, EmptyTextsStayEmpty)
{
    EXPECT_TRUE(GStringToQString(GString()).isEmpty());
    EXPECT_TRUE(GStringToQString(GString("")).isEmpty());
    const GString empty = QStringToGString(QString());
    EXPECT_TRUE(empty.IsEmpty());
    // Even a null QString gives a text marked as Unicode, so the encoding does not depend on the
    // content.
    EXPECT_EQ(empty.GetEncoding(), GUnicodeEncoding::GetInstance());
    EXPECT_EQ(QStringToGString(QStringLiteral("")).GetEncoding(), GUnicodeEncoding::GetInstance());
}

TEST_F(QtConversionsTest, CharactersOutsideTheBasicPlaneSurvive)
{
    // The e after the sharp s is written \x65, since a hex escape takes in every hex digit that
    // follows and a plain e would become part of it.
    const QString text = FromUtf8("G\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E \xE6\xBC\xA2");
    // Counts UTF-16 units: four letters, three blanks, two surrogate pairs at two units each and
    // one Chinese character make 4 + 3 + 4 + 1 = 12.
    ASSERT_EQ(text.size(), 12);
    const GString foundation = QStringToGString(text);
    EXPECT_EQ(foundation,
              GString::FromUTF8("G\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E \xE6\xBC\xA2"));
    EXPECT_EQ(GStringToQString(foundation), text);
}

TEST_F(QtConversionsTest, Utf8BuffersStopAtTheFirstNul)
{
    const QString text = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    const GBuffer bytes = QStringToUtf8Buffer(text);
    // Of the five characters, the two before the NUL remain.
    EXPECT_EQ(bytes.GetLength(), 2);
    // The explicit length 3 puts the NUL and the y into the buffer, so it is the conversion that
    // stops at the NUL.
    EXPECT_EQ(BufferToQString(GBuffer("x\0y", 3)), QStringLiteral("x"));
    EXPECT_EQ(BufferToQString(GBuffer("\xE2\x82\xAC")), FromUtf8("\xE2\x82\xAC"));
    // Byte arrays keep every byte.
    const QByteArray raw("a\0b\r", 4);
    // The carriage return survives as well, because byte arrays get no line end treatment.
    EXPECT_EQ(GBufferToQByteArray(QByteArrayToGBuffer(raw)), raw);
    EXPECT_EQ(QByteArrayToGBuffer(QByteArray()).GetLength(), 0);
}

TEST_F(QtConversionsTest, StringIDsComeFromTheStringManager)
{
    // The IDs are consecutive because the list conversion below walks upwards from its first ID.
    // The CR LF in the first row shows that looked-up strings get line feeds too.
    static const GStringTableEntry kRows[] = {
        {88000001, "first\r\nline"}, {88000002, "second"}, {88000003, "third"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kRows, 3, false);
    EXPECT_EQ(StringIDToQString(88000001), QStringLiteral("first\nline"));
    // An ID without a row gives an empty text.
    EXPECT_TRUE(StringIDToQString(88000009).isEmpty());
    // The list ends at the first ID without a row: starting at 88000001 gives three texts,
    // starting at 88000002 gives two. The parentheses around the expected list keep the macro from
    // splitting it at its commas.
    EXPECT_EQ(
        StringIDsToQStringList(88000001),
        (QStringList{QStringLiteral("first\nline"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(StringIDsToQStringList(88000002).size(), 2);
}

TEST_F(QtConversionsTest, EmptyPathIsEmptyText)
{
    const GPathName empty;
    EXPECT_TRUE(PathToQString(empty).isEmpty());
    EXPECT_TRUE(PathToGString(empty).IsEmpty());
    EXPECT_TRUE(GPathNameToQString(empty).isEmpty());
}

TEST_F(QtConversionsTest, PathsInStoredAndNativeForm)
{
    // The "." disappears and ".." cancels the folder before it, so the native form is
    // /home/user/Presets/a b.
    const GPathName path("/home/user/./Grüße/../Presets/a b");
    // GPathNameToQString gives the stored form, while PathToQString and PathToGString give the
    // native one.
    EXPECT_EQ(GPathNameToQString(path), GStringToQString(path.GetString()));
    EXPECT_EQ(PathToQString(path), GStringToQString(path.GetNativePath()));
    EXPECT_EQ(PathToGString(path), path.GetNativePath());
    EXPECT_EQ(PathToQString(path), QStringLiteral("/home/user/Presets/a b"));
    EXPECT_EQ(QStringToGPathName(QStringLiteral("/x/y/../z")), GPathName("/x/z"));
}

TEST_F(QtConversionsTest, ListsKeepTheirOrder)
{
    // The null string must keep its place as an empty text; dropping it would shift the entries
    // behind it.
    const QStringList texts{QStringLiteral("b"), QStringLiteral("a\r\nz"), QString()};
    const GTable<GString> table = QStringListToGStringTable(texts);
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table[0], GString("b"));
    EXPECT_EQ(GStringTableToQStringList(table),
              (QStringList{QStringLiteral("b"), QStringLiteral("a\nz"), QStringLiteral("")}));
    const GTable<GPathName> paths =
        QStringListToGPathNameTable({QStringLiteral("/b/./c"), QStringLiteral("/a")});
    ASSERT_EQ(paths.GetCount(), 2);
    EXPECT_EQ(paths[0], GPathName("/b/c"));
    EXPECT_EQ(GPathNameTableToQStringList(paths),
              (QStringList{QStringLiteral("/b/c"), QStringLiteral("/a")}));
}

TEST_F(QtConversionsTest, LocalTimeRoundTrips)
{
    // The 450 milliseconds are there to be lost: the way back gives 9:30:15 exactly.
    const QDateTime local(QDate(2024, 7, 14), QTime(9, 30, 15, 450), Qt::LocalTime);
    const GDateTime value = QDateTimeToGDateTime(local);
    const QDateTime utc = local.toUTC();
    // The foundation value holds UTC fields, so they are compared with the UTC form of the local
    // time.
    EXPECT_EQ(value.GetHour(), utc.time().hour());
    EXPECT_EQ(value.GetDay(), utc.date().day());
    // The flag chooses the form of the result: false gives local time, true gives UTC.
    const QDateTime back = GDateTimeToQDateTime(value, false);
    EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(back.date(), local.date());
    EXPECT_EQ(back.time(), QTime(9, 30, 15));
    EXPECT_EQ(GDateTimeToQDate(value, false), local.date());
    EXPECT_EQ(GDateTimeToQTime(value, false), QTime(9, 30, 15));
}

TEST_F(QtConversionsTest, UtcTimesKeepTheirFields)
{
    // Two seconds before the new year, a shift to a zone east of UTC would change even the year.
    const QDateTime utc(QDate(2023, 12, 31), QTime(23, 59, 58), Qt::UTC);
    const GDateTime value = QDateTimeToGDateTime(utc);
    EXPECT_EQ(value.GetYear(), 2023);
    EXPECT_EQ(value.GetHour(), 23);
    EXPECT_EQ(value.GetSecond(), 58);
    EXPECT_EQ(GDateTimeToQDateTime(value, true), utc);
    EXPECT_EQ(GDateTimeToQDateTime(value, true).timeSpec(), Qt::UTC);
}

// A time at an offset or in a zone names one instant; reading its fields as
// the machine's local time would move it by the difference of the zones.
TEST_F(QtConversionsTest, TimesWithOffsetOrZoneAreTakenAtTheirInstant)
{
    // Each entry is 10:00 UTC: 12:00 less two hours, 11:00 in Berlin less one, 10:00 itself, and
    // 5:00 in New York plus five. On 1 March both cities are still on winter time.
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0), Qt::OffsetFromUTC, 2 * 3600),
        QDateTime(QDate(2024, 3, 1), QTime(11, 0, 0), QTimeZone("Europe/Berlin")),
        QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0), QTimeZone::utc()),
        QDateTime(QDate(2024, 3, 1), QTime(5, 0, 0), QTimeZone("America/New_York")),
    };
    for (const QDateTime& dateTime : cases)
    {
        // A named zone that the system does not know makes the time invalid, which would make the
        // checks below meaningless.
        ASSERT_TRUE(dateTime.isValid());
        const GDateTime value = QDateTimeToGDateTime(dateTime);
        EXPECT_EQ(value.GetHour(), 10) << dateTime.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(value.GetDay(), 1);
        // QDateTime compares instants, so the UTC result equals the original although its zone
        // differs.
        EXPECT_EQ(GDateTimeToQDateTime(value, true), dateTime);
    }
}

TEST_F(QtConversionsTest, DatesAreTakenAtNoon)
{
    // The leap day must survive. With true, noon is taken in UTC and the hour reads 12; the false
    // form is checked through its local round trip.
    const GDateTime value = QDateToGDateTime(QDate(2020, 2, 29), true);
    EXPECT_EQ(value.GetDay(), 29);
    EXPECT_EQ(value.GetMonth(), 2);
    EXPECT_EQ(value.GetHour(), 12);
    EXPECT_EQ(GDateTimeToQDate(QDateToGDateTime(QDate(2020, 2, 29), false), false), QDate(2020, 2, 29));
}

TEST_F(QtConversionsTest, InternedNames)
{
    // Null and empty are kept apart both ways: a null string gives a null name, while an empty one
    // gives a real name of length 0 that comes back empty but not null.
    EXPECT_TRUE(QStringToInternedName(QString()).IsNull());
    EXPECT_TRUE(InternedNameToQString(GInternedName()).isNull());
    const GInternedName empty = QStringToInternedName(QStringLiteral(""));
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.GetText().GetLength(), 0);
    EXPECT_TRUE(InternedNameToQString(empty).isEmpty());
    EXPECT_FALSE(InternedNameToQString(empty).isNull());
    const GInternedName first = QStringToInternedName(FromUtf8("Stra\xC3\x9F\x65"));
    const GInternedName second = QStringToInternedName(FromUtf8("Stra\xC3\x9F\x65"));
    // Equal texts interned separately give equal names. The sharp s is not folded, so "Strasse" is
    // another name.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, QStringToInternedName(QStringLiteral("Strasse")));
    EXPECT_EQ(InternedNameToQString(first), FromUtf8("Stra\xC3\x9F\x65"));
}
