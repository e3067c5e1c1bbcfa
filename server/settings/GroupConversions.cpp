/*
 * Carries group and preference records, field by field, between the settings manager's types and
 * the SOAP types. The group converters build on the two list helpers here and on the text and user
 * converters of ManagementConversions. No function here keeps state between calls, so they can run
 * in any order. A field added to a record needs a line in both directions.
 */
#include "server/settings/GroupConversions.h"

#include "protocol/management/conversions/ManagementConversions.h"

void ConvertStringListToSoap(const GTable<GString>& in, std::vector<std::string>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(in.GetCount()));
    for (const GString& text : in)
        out.push_back(StringToSoap(text));
}

// Order and duplicates survive, since Append is used and not AppendUnique.
void ConvertStringListFromSoap(const std::vector<std::string>& in, GTable<GString>& out)
{
    out.RemoveAll();
    for (const std::string& text : in)
        out.Append(StringFromSoap(text));
}

void ConvertGroupInfoToSoap(const GCVTGroupInfo& in, GCVAServiceSoap::GroupInfo& out)
{
    ConvertStringToSoap(in.GetGroupId(), out.mGroupId);
    ConvertStringToSoap(in.GetGroupName(), out.mGroupName);
    out.mIncludeOption = in.GetIncludeOption();
    ConvertUserListToSoap(in.GetIncludeUsers(), out.mIncludeUsers);
    ConvertStringListToSoap(in.GetIncludeGroups(), out.mIncludeGroups);
    ConvertUserListToSoap(in.GetExcludeUsers(), out.mExcludeUsers);
    ConvertStringListToSoap(in.GetExcludeGroups(), out.mExcludeGroups);
    ConvertStringListToSoap(in.GetDatabasePaths(), out.mDatabasePaths);
    // Kind names are folder names in bytes; they need not be UTF-8.
    out.mRestrictedPresetTypes.clear();
    // The length is passed along, so a zero byte inside a kind does not cut it short.
    for (const GBuffer& kind : in.GetRestrictedPresetTypes())
        out.mRestrictedPresetTypes.emplace_back(kind.GetData(), static_cast<size_t>(kind.GetLength()));
}

void ConvertGroupInfoFromSoap(const GCVAServiceSoap::GroupInfo& in, GCVTGroupInfo& out)
{
    out.SetGroupId(StringFromSoap(in.mGroupId));
    out.SetGroupName(StringFromSoap(in.mGroupName));
    out.SetIncludeOption(in.mIncludeOption);
    GTable<GCVASUser> users;
    ConvertUserListFromSoap(in.mIncludeUsers, users);
    out.SetIncludeUsers(users);
    ConvertUserListFromSoap(in.mExcludeUsers, users);
    out.SetExcludeUsers(users);
    // Serves three lists in turn. Each setter must take it before the next conversion empties and
    // refills it.
    GTable<GString> texts;
    ConvertStringListFromSoap(in.mIncludeGroups, texts);
    out.SetIncludeGroups(texts);
    ConvertStringListFromSoap(in.mExcludeGroups, texts);
    out.SetExcludeGroups(texts);
    ConvertStringListFromSoap(in.mDatabasePaths, texts);
    out.SetDatabasePaths(texts);
    GTable<GBuffer> kinds;
    for (const std::string& kind : in.mRestrictedPresetTypes)
        kinds.Append(GBuffer(kind.data(), static_cast<int>(kind.size())));
    out.SetRestrictedPresetTypes(kinds);
}

void ConvertPreferencesToSoap(const GCVTPreferences& in, GCVAServiceSoap::Preferences& out)
{
    out.mWatchDatabases = in.mWatchDatabases;
    out.mWatchDatabasesInterval = in.mWatchDatabasesInterval;
    out.mCleanConnections = in.mCleanConnections;
    // The two types spell this field differently: the settings record has
    // mCleanConnectionsInterval, the SOAP type mCleanConnectionInterval.
    out.mCleanConnectionInterval = in.mCleanConnectionsInterval;
}

void ConvertPreferencesFromSoap(const GCVAServiceSoap::Preferences& in, GCVTPreferences& out)
{
    out.mWatchDatabases = in.mWatchDatabases;
    out.mWatchDatabasesInterval = in.mWatchDatabasesInterval;
    out.mCleanConnections = in.mCleanConnections;
    out.mCleanConnectionsInterval = in.mCleanConnectionInterval;
}
