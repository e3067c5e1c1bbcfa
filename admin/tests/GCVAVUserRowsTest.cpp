/*
 * Checks the row data that the user list is built from: a text for each user, an order of indices
 * and a chosen flag. Texts and order are compared with a plain reference, GetDisplayText and
 * QString::localeAwareCompare, rather than with fixed results, so they hold under whichever locale
 * is set. The inputs mix encodings, embedded zeros and shared prefixes, where a shortcut would
 * most easily part from the reference.
 */
#include "admin/views/GCVAVUserRows.h"

#include "foundation/text/GUnicodeEncoding.h"
#include "qtui/text/QtTextConversions.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The text has to end in a zero unit, since no length is passed on.
GString Utf16(const char16_t* text)
{
    return GString(reinterpret_cast<const unsigned short*>(text));
}

GString Utf8(const char* text)
{
    return GString::FromUTF8(text);
}

// The default locale for the life of the object.
class DefaultLocale
{
public:
    // mPrevious is initialised before this body runs, so it still captures the old default.
    // Assigning it after setDefault would make the destructor restore the wrong locale.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(mPrevious); }

private:
    QLocale mPrevious;
};

// Every index once, and neighbours in QString::localeAwareCompare order.
void ExpectLocaleAwareOrder(const std::vector<QString>& texts, const std::vector<int>& order)
{
    // Sorting a copy and comparing it with 0, 1, 2 and so on proves that no index is missing,
    // doubled or out of range. That has to be settled first, because the indices are used below to
    // access texts.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(texts.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    ASSERT_EQ(all, sorted);
    for (size_t row = 1; row < order.size(); ++row)
    {
        const QString& before = texts[static_cast<size_t>(order[row - 1])];
        const QString& after = texts[static_cast<size_t>(order[row])];
        // Less or equal, because equal texts such as the two "ab" entries may stand in either
        // order.
        EXPECT_LE(QString::localeAwareCompare(before, after), 0)
            << QLocale().name().toStdString() << ": " << before.toStdString() << " before "
            << after.toStdString();
    }
}
} // namespace

TEST(GCVAVUserRowsTest, TextsAreTheDisplayTexts)
{
    const GString unicode = Utf16(u"\u00C9mile");
    // The logon and display names are given in ASCII, UTF-8 and UTF-16, alike and mixed within one
    // user, as are empty names, line breaks and an embedded zero. A conversion that handles one
    // encoding for both names would fail on the mixed ones.
    const std::vector<GCVASUser> cases = {
        GCVASUser(GString("ANN"), Utf8("Ann Smith")),
        GCVASUser(Utf8("ZOE"), Utf8("Zo\xC3\xA9")),
        GCVASUser(Utf16(u"EMILE"), unicode),
        GCVASUser(GString("MIX"), unicode),
        // Undecodable UTF-8 converts to nothing.
        GCVASUser(GString("BAD"), Utf8("bad\xC3(")),
        // ASCII text substitutes bytes above 127 and the lowest control codes.
        GCVASUser(GString("CAF\xC9"), GString("a\x01z")),
        GCVASUser(GString("CR"), GString("two\r\nlines\rend")),
        GCVASUser(Utf16(u"LF\r\n"), Utf8("a\rb")),
        GCVASUser(GString(), GString("nobody")),
        GCVASUser(GString("ROOT"), GString("")),
        GCVASUser(GString(), GString()),
        GCVASUser(GString("ODD"), GString("abc", 3, GUnicodeEncoding::GetInstance())),
        GCVASUser(GString("NUL"), GString::FromUTF8("x\0y", 3)),
    };
    GTable<GCVASUser> users;
    for (const GCVASUser& user : cases)
        users.Append(user);
    // With nothing to select, no row may be chosen, not even the user whose names are both empty.
    const GCVAVUserRows rows(users, GTable<GCVASUser>());
    for (int user = 0; user < users.GetCount(); ++user)
    {
        // The expected text is computed by the conversion itself, so a change to GetDisplayText is
        // followed here without new constants.
        EXPECT_EQ(GStringToQString(users[user].GetDisplayText()), rows.GetText(user)) << user;
        EXPECT_FALSE(rows.IsChosen(user));
    }
}

TEST(GCVAVUserRowsTest, OrderFollowsLocaleAwareCompare)
{
    // The first table holds cases where simple comparisons disagree. The four-byte character is
    // U+1D49C, stored as a surrogate pair starting with 0xD835: by UTF-16 unit it comes before
    // 0xE000, by code point after it. "ab", a zero and "c" must not be treated as ending at the
    // zero.
    const std::vector<std::vector<QString>> tables = {
        {QString::fromUtf8("Zo\xC3\xA9"),
         QString::fromUtf8("\xC3\x89lodie"),
         "Emma",
         QString::fromUtf8("\xC3\x96rjan"),
         "Olle",
         "apple",
         "Zap",
         "",
         "a",
         "ab",
         "abc",
         QString("ab") + QChar(0) + "c",
         "ab",
         QString(QChar(0xE000)),
         QString(QChar(0xFFFD)),
         QString::fromUtf8("\xF0\x9D\x92\x9C"),
         "User 1 (USER1)",
         "User 12 (USER12)",
         "User 123 (USER123)",
         "User 1234 (USER1234)",
         "user 12 (USER12)"},
        // All share a prefix, some end within the units after it, some
        // differ only further on.
        {"Domain\\alice", "Domain\\", "Domain\\al", "Domain\\alice2", "Domain\\alice1", "Domain\\bob",
         "Domain\\alicf", "Domain\\ALICE", "Domain\\alice", QString("Domain\\al") + QChar(0)},
        {},
        {"only"},
    };
    // The same texts sort differently by language: Swedish puts the O with dots after Z, while
    // French keeps it with O.
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::Swedish, QLocale::Sweden),
                               QLocale(QLocale::English, QLocale::AnyTerritory)};
    for (const QLocale& locale : locales)
    {
        // Has to live across both the sort and the check, as each of them reads the default
        // locale. It is restored before the next one is set.
        const DefaultLocale scope(locale);
        for (const std::vector<QString>& texts : tables)
            ExpectLocaleAwareOrder(texts, GCVAVUserRows::SortLocaleAware(texts));
    }
}

TEST(GCVAVUserRowsTest, ChoosesUsersWithBothNamesEqual)
{
    // Several users share a logon name or have none, so that matching by one name alone picks
    // wrong rows.
    GTable<GCVASUser> users;
    users.Append(GCVASUser(Utf8("ZOE"), Utf8("Zo\xC3\xA9")));
    users.Append(GCVASUser(GString("ANN"), GString("Ann")));
    users.Append(GCVASUser(GString("ANN"), GString("Ann Smith")));
    users.Append(GCVASUser(GString(), GString("guest")));
    users.Append(GCVASUser(GString(), GString("visitor")));
    users.Append(GCVASUser(GString("BOB"), GString("Bob")));
    users.Append(GCVASUser(GString("BOB"), GString("Bob")));
    users.Append(GCVASUser(GString("CARL"), GString("Carl")));
    GTable<GCVASUser> select;
    // Equal in another encoding.
    select.Append(GCVASUser(Utf16(u"ZOE"), Utf16(u"Zo\u00E9")));
    // Chooses row 2 but not row 1, which has the same logon name and a different display name.
    select.Append(GCVASUser(Utf8("ANN"), Utf8("Ann Smith")));
    select.Append(GCVASUser(GString(), Utf16(u"visitor")));
    // One entry chooses both identical users, rows 5 and 6.
    select.Append(GCVASUser(GString("BOB"), GString("Bob")));
    // Not listed.
    select.Append(GCVASUser(GString("DAN"), GString("Dan")));
    // Differs from row 7 only in the case of one letter, which is enough to leave that row
    // unchosen.
    select.Append(GCVASUser(GString("CARL"), GString("carl")));

    const GCVAVUserRows rows(users, select);
    std::vector<bool> chosen;
    for (int user = 0; user < users.GetCount(); ++user)
        chosen.push_back(rows.IsChosen(user));
    EXPECT_EQ((std::vector<bool>{true, false, true, false, true, true, true, false}), chosen);

    std::vector<QString> texts;
    for (int user = 0; user < users.GetCount(); ++user)
        texts.push_back(rows.GetText(user));
    // The order holds indices into the users as passed in, the same numbering that GetText and
    // IsChosen take.
    ExpectLocaleAwareOrder(texts, rows.GetOrder());
}
