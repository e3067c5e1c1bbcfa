/*
 * Checks the conversions between the service's wire records and the admin program's own records,
 * then the group record and its preset type names. Most cases fill a source, convert it into a
 * target that may already hold values, and compare, because a conversion has to replace what was
 * there. Group records are converted both ways to show that order and content survive the trip.
 * Two kinds of process-wide state are touched, the time zone and Qt's message handler, and both
 * are put back by scope objects.
 */
#include "admin/records/AdminConversions.h"
#include "admin/records/GCVATClientGroupInfo.h"

#include "support/EnvironmentScope.h"

#include "foundation/errors/GLngString.h"
#include "qtui/text/QtTextConversions.h"

#include <QTimeZone>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ctime>

namespace
{
GCVASUser User(const char* logon, const char* display)
{
    return GCVASUser(GString(logon), GString(display));
}

// Catches Qt's warnings for the life of the object.
class WarningCatcher
{
public:
    // The previous handler is kept in a static, so only one catcher may live at a time: a second
    // one would save Handle itself as the previous handler, and the real one would be lost.
    WarningCatcher() { sPrevious = qInstallMessageHandler(&Handle); }
    ~WarningCatcher() { qInstallMessageHandler(sPrevious); }
    // Static because Qt takes a plain function as handler, which has no object to store into. The
    // list outlives the catcher, so a test clears it before it counts.
    static QStringList sWarnings;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Messages of other kinds are dropped, not passed on to the previous handler. A warning is
        // stored as category, line and text, for example "default|0|some text".
        if (type == QtWarningMsg)
            sWarnings.append(QString("%1|%2|%3").arg(context.category).arg(context.line).arg(text));
    }
    static QtMessageHandler sPrevious;
};
QStringList WarningCatcher::sWarnings;
QtMessageHandler WarningCatcher::sPrevious = nullptr;
} // namespace

TEST(AdminConversionsTest, TextsCrossAsUtf8AndAZeroCutsThem)
{
    // C3 A9 and E2 82 AC are the UTF-8 forms of an accented e and the euro sign, a two-byte and a
    // three-byte character.
    const QString text = QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC");
    std::string wire;
    ConvertQStringToSoap(text, wire);
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC", wire);
    EXPECT_EQ(text, ConvertQStringFromSoap(wire));

    // The zero sits after "ab", so the "cd" behind it must not reach the wire. The old content of
    // wire is replaced too.
    ConvertQStringToSoap(QString("ab") + QChar(0) + "cd", wire);
    EXPECT_EQ("ab", wire);
    // The explicit length of 4 keeps the zero and the "z" in the string; built from the literal
    // alone it would already end at "xy".
    EXPECT_EQ(QString("xy"), ConvertQStringFromSoap(std::string("xy\0z", 4)));
}

TEST(AdminConversionsTest, AnEmptyListEmptiesTheTarget)
{
    // The targets in this test start with content, because converting an empty list by appending
    // would leave the old entries standing.
    std::vector<std::string> wire = {"old", "older"};
    ConvertQStringListToSoap(QStringList(), wire);
    EXPECT_TRUE(wire.empty());

    QStringList list = {"stale"};
    ConvertQStringListFromSoap({"a", "b"}, list);
    EXPECT_EQ(QStringList({"a", "b"}), list);

    GTable<GPathName> paths;
    paths.Append(GPathName("/stale"));
    ConvertPathListFromSoap({}, paths);
    EXPECT_EQ(0, paths.GetCount());
}

TEST(AdminConversionsTest, ADateThatDoesNotParseIs1980InUtcShownInLocalTime)
{
    // Two zones, because under UTC alone a mix-up of local time and UTC would not show.
    for (const char* zone : {"UTC", "Europe/Berlin"})
    {
        // Sets TZ for one pass of the loop. The tzset calls make the C library read the variable
        // again, and the one after the loop does so once the scope has restored the old value.
        EnvironmentScope tz("TZ", zone);
        ::tzset();
        GCVAServiceSoap::ConnectionInfo wire;
        wire.mConnected.mDateTime = "not a date";
        // The digits run year, month, day, hour, minute, second, and the Z marks UTC: 230509 is
        // 23:05:09.
        wire.mDisconnected.mDateTime = "D:20261217230509Z";
        wire.mHasDisconnected = true;
        GCVATConnectionInfo row;
        ConvertConnectionInfoFromSoap(wire, row);
        // The row must be in local time whatever the zone. The toUTC comparisons then check the
        // moment itself, independent of how it is shown.
        EXPECT_EQ(Qt::LocalTime, row.mConnected.timeSpec()) << zone;
        EXPECT_EQ(QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0), Qt::UTC), row.mConnected.toUTC()) << zone;
        // Midnight UTC in January is 01:00 in Berlin, which is one hour ahead in winter.
        EXPECT_EQ(std::string(zone) == "UTC" ? "00:00:00" : "01:00:00",
                  row.mConnected.time().toString("hh:mm:ss").toStdString())
            << zone;
        EXPECT_EQ(QDateTime(QDate(2026, 12, 17), QTime(23, 5, 9), Qt::UTC), row.mDisconnected.toUTC())
            << zone;
        EXPECT_TRUE(row.mHasDisconnected);
    }
    ::tzset();
}

TEST(AdminConversionsTest, ConnectionRowsKeepTheAnswersOrder)
{
    std::vector<GCVAServiceSoap::ConnectionInfo> wire(3);
    wire[0].mUserName = "ann";
    wire[1].mUserName = "bob";
    wire[2].mUserName = "cy";
    wire[2].mAdditionalClientInfo = "Quarlex Pro 26";
    // Seven rows before the call and three expected after it: the list has to shrink, not just be
    // overwritten from the front.
    QList<GCVATConnectionInfo> rows(7);
    ConvertConnectionInfoListFromSoap(wire, rows);
    ASSERT_EQ(3, rows.size());
    EXPECT_EQ("ann", rows[0].mUserName);
    EXPECT_EQ("bob", rows[1].mUserName);
    EXPECT_EQ("Quarlex Pro 26", rows[2].mAdditionalClientInfo);
}

TEST(AdminConversionsTest, AGroupRecordRoundTripsInOrder)
{
    GCVATClientGroupInfo group;
    group.SetGroupId("id-1");
    group.SetGroupName(QString::fromUtf8("Pr\xC3\xA9press"));
    group.SetIncludeOption(1);
    GTable<GCVASUser> users;
    users.Append(User("ANN", "Ann"));
    // An empty display name has to survive the trip as well.
    users.Append(User("BOB", ""));
    users.Append(User("CY", "Cy Young"));
    group.SetIncludeUsers(users);
    // Deliberately out of sorted order, like the paths below, so a conversion that sorted its
    // lists would fail.
    group.SetIncludeGroups({"g2", "g1"});
    GTable<GCVASUser> excluded;
    excluded.Append(User("DAN", "Dan"));
    group.SetExcludeUsers(excluded);
    group.SetExcludeGroups({"g3"});
    GTable<GPathName> paths;
    paths.Append(GPathName("/srv/b"));
    paths.Append(GPathName("/srv/A"));
    group.SetDatabasePaths(paths);
    group.SetRestrictedPresetTypes({"Workspaces", "ActionLists"});

    GCVAServiceSoap::GroupInfo wire;
    ConvertClientGroupInfoToSoap(group, wire);
    // Checks the wire form on its own. Comparing only the record that comes back would miss two
    // errors that cancel each other out.
    ASSERT_EQ(3u, wire.mIncludeUsers.size());
    EXPECT_EQ("CY", wire.mIncludeUsers[2].mLogonName);
    EXPECT_EQ((std::vector<std::string>{"/srv/b", "/srv/A"}), wire.mDatabasePaths);

    GCVATClientGroupInfo back;
    ConvertClientGroupInfoFromSoap(wire, back);
    EXPECT_EQ(group.GetGroupId(), back.GetGroupId());
    EXPECT_EQ(group.GetGroupName(), back.GetGroupName());
    EXPECT_EQ(1, back.GetIncludeOption());
    ASSERT_EQ(3, back.GetIncludeUsers().GetCount());
    // The count was asserted just before, so the index stays in range. Comparing entry by entry
    // also fixes the order.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(back.GetIncludeUsers()[i] == users[i]) << i;
    EXPECT_EQ(group.GetIncludeGroups(), back.GetIncludeGroups());
    ASSERT_EQ(1, back.GetExcludeUsers().GetCount());
    EXPECT_TRUE(back.GetExcludeUsers()[0] == excluded[0]);
    EXPECT_EQ(group.GetExcludeGroups(), back.GetExcludeGroups());
    ASSERT_EQ(2, back.GetDatabasePaths().GetCount());
    EXPECT_EQ("/srv/b", wire.mDatabasePaths[0]);
    EXPECT_TRUE(back.GetDatabasePaths()[1] == GPathName("/srv/A"));
    EXPECT_EQ(group.GetRestrictedPresetTypes(), back.GetRestrictedPresetTypes());
}

TEST(AdminConversionsTest, AnErrorInTheAnswerIsAnErrorWhateverThePayload)
{
    GCVAServiceSoap::StringListRV ids;
    // An error text of any form counts; the next case uses a plain word to show that.
    ids.mError = "s 5206005 0";
    ids.mStringList = {"a"};
    GCVASResult<QStringList> record;
    ConvertStringListRVFromSoap(ids, record);
    EXPECT_FALSE(record.mError.IsEmpty());
    // The payload is converted even though there is an error, so a caller has to look at mError
    // before it uses mValue.
    EXPECT_EQ(QStringList{"a"}, record.mValue);

    GCVAServiceSoap::GroupInfoRV group;
    group.mError = "anything";
    GCVASResult<GCVATClientGroupInfo> groupRecord;
    ConvertGroupInfoRVFromSoap(group, groupRecord);
    EXPECT_FALSE(groupRecord.mError.IsEmpty());

    GCVAServiceSoap::StringRV fine;
    fine.mString = "name";
    GCVASResult<QString> fineRecord;
    ConvertStringRVFromSoap(fine, fineRecord);
    // An empty error text on the wire becomes an empty error, which is how success is told from
    // failure.
    EXPECT_TRUE(fineRecord.mError.IsEmpty());
    EXPECT_EQ("name", fineRecord.mValue);
}

TEST(AdminConversionsTest, PreferencesMapMemberForMember)
{
    // The values follow the order of the fields: watch on, every 15, clean off, interval -2. The
    // negative number shows that the conversion does not limit the range.
    GCVATPreferences preferences{true, 15, false, -2};
    GCVAServiceSoap::Preferences wire;
    // The preferences have no error member, so converting them must leave the one on the wire as
    // it was.
    wire.mError = "kept";
    ConvertClientPreferencesToSoap(preferences, wire);
    EXPECT_TRUE(wire.mWatchDatabases);
    EXPECT_EQ(15, wire.mWatchDatabasesInterval);
    EXPECT_FALSE(wire.mCleanConnections);
    EXPECT_EQ(-2, wire.mCleanConnectionInterval);
    EXPECT_EQ("kept", wire.mError);
    GCVATPreferences back;
    ConvertClientPreferencesFromSoap(wire, back);
    EXPECT_TRUE(back.watchDatabases);
    EXPECT_EQ(-2, back.cleanConnectionsInterval);
}

TEST(GCVATClientGroupInfoTest, TheTwelveKeysHaveTheirNames)
{
    // In the same order as GetPresetTypeKeys, since the loop below pairs the two by index. The
    // order is not purely alphabetical: "Workspaces" comes before "Variable Sets".
    const char* const kNames[] = {"Action Lists",
                                  "Color Libraries",
                                  "Color Management Presets",
                                  "Design Layouts",
                                  "Global Changes",
                                  "Output Intents",
                                  "Preflight Profile Comparisons",
                                  "Preflight Profiles",
                                  "Preflight Report Templates",
                                  "Tembolos",
                                  "Workspaces",
                                  "Variable Sets"};
    const QStringList& keys = GetPresetTypeKeys();
    // Asserted rather than expected, because the loop would read past the end of a shorter list.
    ASSERT_EQ(12, keys.size());
    WarningCatcher catcher;
    WarningCatcher::sWarnings.clear();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(kNames[i], GCVATClientGroupInfo::TranslatePreset(keys[i]).toStdString());
    EXPECT_TRUE(WarningCatcher::sWarnings.isEmpty());
}

TEST(GCVATClientGroupInfoTest, AnUnknownKeyComesBackWithOneWarningEach)
{
    WarningCatcher catcher;
    for (const char* key : {"variablesets", "", "Foo"})
    {
        // Cleared for each key, so the count of one below belongs to a single call.
        WarningCatcher::sWarnings.clear();
        EXPECT_EQ(QString(key), GCVATClientGroupInfo::TranslatePreset(key));
        ASSERT_EQ(1, WarningCatcher::sWarnings.size()) << key;
        EXPECT_EQ("default|0|unknown preset type in GCVATClientGroupInfo::TranslatePreset",
                  WarningCatcher::sWarnings[0].toStdString());
    }
}

TEST(GCVATClientGroupInfoTest, AssignmentAndSettersCopyTheUsers)
{
    // A record made from a name alone has no ID yet, and its include option starts at 0.
    GCVATClientGroupInfo fresh(QString("New"));
    EXPECT_TRUE(fresh.GetGroupId().isEmpty());
    EXPECT_EQ("New", fresh.GetGroupName());
    EXPECT_EQ(0, fresh.GetIncludeOption());

    GCVATClientGroupInfo three;
    GTable<GCVASUser> users;
    for (const char* name : {"A", "B", "C"})
        users.Append(User(name, name));
    three.SetIncludeUsers(users);
    GCVATClientGroupInfo five;
    GTable<GCVASUser> more;
    for (const char* name : {"V", "W", "X", "Y", "Z"})
        more.Append(User(name, name));
    five.SetIncludeUsers(more);
    // Going from five users to three shows that assignment replaces the table instead of adding to
    // it or leaving a tail.
    five = three;
    ASSERT_EQ(3, five.GetIncludeUsers().GetCount());
    EXPECT_EQ("C", GStringToQString(five.GetIncludeUsers()[2].GetLogonName()).toStdString());

    const GCVATClientGroupInfo& same = five;
    // Assigns the record to itself. An assignment that emptied its target before copying would
    // lose the three users here.
    five = same;
    EXPECT_EQ(3, five.GetIncludeUsers().GetCount());
    // The same trap for the setter: the table passed in may be the record's own.
    five.SetIncludeUsers(five.GetIncludeUsers());
    EXPECT_EQ(3, five.GetIncludeUsers().GetCount());
    EXPECT_TRUE(five.GetIncludeUsers()[0] == users[0]);
}
