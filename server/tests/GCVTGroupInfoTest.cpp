/*
 * Checks the group record, its text dump and its conversion to and from the service types, along
 * with the preferences. Most tests start from one filled record and compare dumps, so a single
 * string stands for the contents of all the fields. Copies must behave as independent values
 * although they share their user lists until one of those is set. The conversions must replace
 * whatever the target held and pass values through unchecked, whether odd bytes, unknown options
 * or negative intervals.
 */
#include "server/settings/GCVTGroupInfo.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/tests/support/FoundationTest.h"
#include "server/settings/GCVTPreferences.h"
#include "server/settings/GroupConversions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class GCVTGroupInfoTest : public FoundationTest
{
protected:
    static GTable<GString> Texts(std::initializer_list<const char*> texts)
    {
        GTable<GString> table;
        for (const char* text : texts)
            table.Append(GString::FromUTF8(text));
        return table;
    }

    // A record with every field set. The lists differ in their entries, and the include and
    // exclude lists in their lengths too, so a copy or conversion that mixes up two fields changes
    // the dump.
    static GCVTGroupInfo Filled()
    {
        GCVTGroupInfo group(GString("Designers"));
        group.SetGroupId(GString("0123456789abcdef0123456789abcdef"));
        group.SetIncludeOption(GCVTGroupInfo::kIncludeUsersAndGroups);
        GTable<GCVASUser> included;
        included.Append(GCVASUser(GString("Jane Roe")));
        // A name outside ASCII, so that the dump and the service conversion both have to produce
        // correct UTF-8.
        included.Append(GCVASUser(GString::FromUTF8("Jürgen Weiß")));
        group.SetIncludeUsers(included);
        group.SetIncludeGroups(Texts({"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}));
        GTable<GCVASUser> excluded;
        excluded.Append(GCVASUser(GString("guest")));
        group.SetExcludeUsers(excluded);
        group.SetExcludeGroups(
            Texts({"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccccccccccccccc"}));
        group.SetDatabasePaths(Texts({"/srv/presets/print", "/srv/presets/web"}));
        GTable<GBuffer> restricted;
        restricted.Append(GBuffer("PreflightProfiles"));
        restricted.Append(GBuffer("ActionLists"));
        group.SetRestrictedPresetTypes(restricted);
        return group;
    }

    // The tests compare records through this text. A new field is only covered by them once the
    // stream operator prints it.
    static std::string Dump(const GCVTGroupInfo& group)
    {
        std::ostringstream stream;
        stream << group;
        return stream.str();
    }
};

TEST_F(GCVTGroupInfoTest, ARecordFromANameHasNothingElse)
{
    const GCVTGroupInfo group(GString("Designers"));
    EXPECT_TRUE(group.GetGroupId().IsEmpty());
    EXPECT_EQ(group.GetGroupName(), GString("Designers"));
    // A new group takes in everybody, although its include lists are empty. The lists only matter
    // under another option.
    EXPECT_EQ(group.GetIncludeOption(), GCVTGroupInfo::kIncludeEverybody);
    EXPECT_EQ(group.GetIncludeUsers().GetCount(), 0);
    EXPECT_EQ(group.GetIncludeGroups().GetCount(), 0);
    EXPECT_EQ(group.GetExcludeUsers().GetCount(), 0);
    EXPECT_EQ(group.GetExcludeGroups().GetCount(), 0);
    EXPECT_EQ(group.GetDatabasePaths().GetCount(), 0);
    EXPECT_EQ(group.GetRestrictedPresetTypes().GetCount(), 0);
}

TEST_F(GCVTGroupInfoTest, CopiesAreDeepAndIndependent)
{
    const GCVTGroupInfo original = Filled();
    GCVTGroupInfo copy(original);
    EXPECT_EQ(Dump(copy), Dump(original));

    // The target already has a name, so the assignment has to replace contents and not just fill
    // an empty record.
    GCVTGroupInfo assigned(GString("other"));
    assigned = original;
    EXPECT_EQ(Dump(assigned), Dump(original));

    // Changing a copy leaves the original alone.
    copy.SetGroupName(GString("Renamed"));
    copy.SetDatabasePaths(GTable<GString>());
    EXPECT_EQ(original.GetGroupName(), GString("Designers"));
    EXPECT_EQ(original.GetDatabasePaths().GetCount(), 2);
}

TEST_F(GCVTGroupInfoTest, CopiesShareTheUserListsUntilOneIsSet)
{
    const GCVTGroupInfo original = Filled();
    const int included = original.GetIncludeUsers().GetCount();
    const int excluded = original.GetExcludeUsers().GetCount();
    // Both lists must hold something at the start. With empty ones, the checks that the original
    // keeps its counts would also pass if the lists had been lost.
    ASSERT_GT(included, 0);
    ASSERT_GT(excluded, 0);
    GCVTGroupInfo copy(original);
    EXPECT_TRUE(copy.SharesUserLists(original));
    copy.SetDatabasePaths(GTable<GString>());
    EXPECT_TRUE(copy.SharesUserLists(original)) << "other fields leave the lists alone";

    // Each round sets only one of the two lists, on a fresh copy. Setting either one is enough for
    // the records to stop counting as sharing.
    for (const bool include : {true, false})
    {
        GCVTGroupInfo changed(original);
        // Set from its own list: the same users in a list of its own.
        if (include)
            changed.SetIncludeUsers(changed.GetIncludeUsers());
        else
            changed.SetExcludeUsers(changed.GetExcludeUsers());
        // Sharing is about the storage and not the contents: the users are still the same, as the
        // equal dumps show, but the list that was set is now a separate one.
        EXPECT_FALSE(changed.SharesUserLists(original));
        EXPECT_EQ(Dump(changed), Dump(original));
        // Emptying the list a second time must not reach the original, whose counts were taken
        // before any copy was made.
        if (include)
            changed.SetIncludeUsers(GTable<GCVASUser>());
        else
            changed.SetExcludeUsers(GTable<GCVASUser>());
        EXPECT_EQ(original.GetIncludeUsers().GetCount(), included);
        EXPECT_EQ(original.GetExcludeUsers().GetCount(), excluded);
    }
}

TEST_F(GCVTGroupInfoTest, AssigningARecordToItselfChangesNothing)
{
    GCVTGroupInfo group = Filled();
    const std::string before = Dump(group);
    // The reference makes source and target the same object. An assignment that cleared its target
    // before reading the source would lose all the fields here.
    GCVTGroupInfo& same = group;
    group = same;
    EXPECT_EQ(Dump(group), before);
}

TEST_F(GCVTGroupInfoTest, TheDumpHasOneLinePerFieldAndEntry)
{
    // The whole text is fixed, including the trailing spaces and the tabs. Single values follow
    // their label on the same line, while list entries come below it, one per line. The
    // parentheses after a user stay empty here because the users were made from a display name
    // alone.
    EXPECT_EQ(Dump(Filled()), " --- Begin GCVTGroupInfo --- \n"
                              " \tmGroupId: 0123456789abcdef0123456789abcdef\n"
                              " \tmGroupName: Designers\n"
                              " \tmIncludeOption: 1\n"
                              " \tmIncludeUsers: \n"
                              "\t\"Jane Roe\" ()\n"
                              "\t\"Jürgen Weiß\" ()\n"
                              " \tmIncludeGroups: \n"
                              "\taaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
                              " \tmExcludeUsers: \n"
                              "\t\"guest\" ()\n"
                              " \tmExcludeGroups: \n"
                              "\tbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
                              "\tcccccccccccccccccccccccccccccccc\n"
                              " \tmDatabasePaths: \n"
                              "\t/srv/presets/print\n"
                              "\t/srv/presets/web\n"
                              " \tmRestrictedPresetTypes: \n"
                              "\tPreflightProfiles\n"
                              "\tActionLists\n"
                              " --- End GCVTGroupInfo --- \n");
}

TEST_F(GCVTGroupInfoTest, AnEmptyRecordDumpsItsFieldNamesOnly)
{
    // An empty list still prints its label, so a reader of the log can tell an empty field from
    // one that was not printed.
    EXPECT_EQ(Dump(GCVTGroupInfo(GString())), " --- Begin GCVTGroupInfo --- \n"
                                              " \tmGroupId: \n"
                                              " \tmGroupName: \n"
                                              " \tmIncludeOption: 0\n"
                                              " \tmIncludeUsers: \n"
                                              " \tmIncludeGroups: \n"
                                              " \tmExcludeUsers: \n"
                                              " \tmExcludeGroups: \n"
                                              " \tmDatabasePaths: \n"
                                              " \tmRestrictedPresetTypes: \n"
                                              " --- End GCVTGroupInfo --- \n");
}

TEST_F(GCVTGroupInfoTest, ARecordCrossesTheServiceTypeAndBackUnchanged)
{
    GCVTGroupInfo group = Filled();
    // A kind name is a folder name in bytes; it need not be UTF-8.
    GTable<GBuffer> kinds = group.GetRestrictedPresetTypes();
    // The length is given explicitly: three letters and two bytes above 0x7F make 5. The last
    // byte, 0xFF, cannot occur in UTF-8, so any conversion to text on the way would change or
    // reject the entry.
    kinds.Append(GBuffer("Caf\xE9\xFF", 5));
    group.SetRestrictedPresetTypes(kinds);

    GCVAServiceSoap::GroupInfo soap;
    // Stale entries in the target must not survive.
    soap.mIncludeGroups.push_back("stale");
    // Three entries are expected after the conversion, two from the filled record and the odd one.
    // A conversion that only appended would leave four, with "stale" in front.
    soap.mRestrictedPresetTypes.push_back("stale");
    ConvertGroupInfoToSoap(group, soap);
    EXPECT_EQ(soap.mGroupId, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(soap.mIncludeOption, 1);
    ASSERT_EQ(soap.mIncludeUsers.size(), 2u);
    EXPECT_EQ(soap.mIncludeUsers[1].mDisplayName, "Jürgen Weiß");
    EXPECT_EQ(soap.mIncludeGroups, std::vector<std::string>{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"});
    ASSERT_EQ(soap.mRestrictedPresetTypes.size(), 3u);
    EXPECT_EQ(soap.mRestrictedPresetTypes[2], std::string("Caf\xE9\xFF", 5));

    // The way back gets a used target as well. The old name and path must be gone, or the dumps
    // would differ.
    GCVTGroupInfo back(GString("stale"));
    back.SetDatabasePaths(Texts({"/stale"}));
    ConvertGroupInfoFromSoap(soap, back);
    EXPECT_EQ(Dump(back), Dump(group));
    ASSERT_EQ(back.GetRestrictedPresetTypes().GetCount(), 3);
    // The bytes are compared directly as well, so the check does not rest on how the dump prints
    // them.
    EXPECT_EQ(back.GetRestrictedPresetTypes()[2], GBuffer("Caf\xE9\xFF", 5));
}

TEST_F(GCVTGroupInfoTest, UsersFromTheServiceKeepTheirNamesAsSent)
{
    GCVAServiceSoap::GroupInfo soap;
    GCVAServiceSoap::User user;
    // Elsewhere a logon name may be upper-cased when a user is made. A name from the service has
    // to arrive exactly as it was sent, so "root" must not turn into "ROOT".
    user.mLogonName = "root"; // no look-up and no upper-casing
    user.mDisplayName = "Someone";
    soap.mExcludeUsers.push_back(user);
    soap.mIncludeOption = 7; // checked by the settings manager, not here
    GCVTGroupInfo group{GString()};
    ConvertGroupInfoFromSoap(soap, group);
    ASSERT_EQ(group.GetExcludeUsers().GetCount(), 1);
    EXPECT_EQ(group.GetExcludeUsers()[0].GetLogonName(), GString("root"));
    EXPECT_EQ(group.GetExcludeUsers()[0].GetDisplayName(), GString("Someone"));
    // The unknown option comes through as the number it was. Code that uses a converted record
    // cannot assume that the option is one of the named ones.
    EXPECT_EQ(group.GetIncludeOption(), 7);
    EXPECT_EQ(group.GetIncludeUsers().GetCount(), 0);
}

TEST_F(GCVTGroupInfoTest, PreferencesCrossTheServiceTypeFieldByField)
{
    // The two switches are opposite and the two intervals differ, so exchanging the watch fields
    // with the clean ones would be noticed. The negative interval shows that the conversion does
    // not check ranges.
    GCVTPreferences preferences;
    preferences.mWatchDatabases = false;
    preferences.mWatchDatabasesInterval = -3;
    preferences.mCleanConnections = true;
    preferences.mCleanConnectionsInterval = 48;
    GCVAServiceSoap::Preferences soap;
    // The preferences have no error field of their own. The conversion must leave the one in the
    // answer alone, so a caller may set it before or after converting.
    soap.mError = "kept";
    ConvertPreferencesToSoap(preferences, soap);
    EXPECT_FALSE(soap.mWatchDatabases);
    EXPECT_EQ(soap.mWatchDatabasesInterval, -3);
    EXPECT_TRUE(soap.mCleanConnections);
    // The service type spells this field without the "s" that the preferences have, so the two
    // must be matched by hand and not by name.
    EXPECT_EQ(soap.mCleanConnectionInterval, 48);
    EXPECT_EQ(soap.mError, "kept");

    // A new object starts with watching on and the intervals 5 and 12. The values false, -3 and 48
    // below can therefore only have come from the service type.
    GCVTPreferences back;
    ConvertPreferencesFromSoap(soap, back);
    EXPECT_FALSE(back.mWatchDatabases);
    EXPECT_EQ(back.mWatchDatabasesInterval, -3);
    EXPECT_TRUE(back.mCleanConnections);
    EXPECT_EQ(back.mCleanConnectionsInterval, 48);
}

// These are also the values the management service reports for a new configuration. Changing a
// default affects the tests of the handlers too.
TEST(GCVTPreferencesTest, Defaults)
{
    const GCVTPreferences preferences;
    EXPECT_TRUE(preferences.mWatchDatabases);
    EXPECT_EQ(preferences.mWatchDatabasesInterval, 5);
    EXPECT_TRUE(preferences.mCleanConnections);
    EXPECT_EQ(preferences.mCleanConnectionsInterval, 12);
}
} // namespace
