// The settings database's mapping to the configuration file.

#include "server/settings/GCVTSettingsManager.h"

#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/text/GUTF8Encoding.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/settings/ConfigList.h"
#include "server/settings/CorvanePrefModule.h"

#include <cstdint>
#include <limits>

namespace
{
const char kDataFolderName[] = "Quarlex Corvane";
const char kConfigFileName[] = "QuarlexCorvane_1.config";

// A section name is this prefix plus the group's id: "Group:ab12" holds the group with id "ab12".
const char kGroupPrefix[] = "Group:";
const GBuffer kGlobalSection("Settings:Global");
const GBuffer kPreferencesSection("Preferences");

const GBuffer kGroupName("GroupName");
const GBuffer kIncludeOption("IncludeOption");
const GBuffer kIncludeUsers("IncludeUsers");
const GBuffer kIncludeGroups("IncludeGroups");
const GBuffer kExcludeUsers("ExcludeUsers");
const GBuffer kExcludeGroups("ExcludeGroups");
const GBuffer kPresetPaths("PresetPaths");
const GBuffer kPresetTypes("PresetTypes");
const GBuffer kUserList("UserList");
const GBuffer kWatchDatabases("WatchDatabases");
const GBuffer kWatchDatabasesInterval("WatchDatabasesInterval");
const GBuffer kCleanConnections("CleanConnections");
const GBuffer kCleanConnectionsInterval("CleanConnectionsInterval");

const char kEverybody[] = "Everybody";
const char kUsersAndGroups[] = "These Users and Groups";
const char kTrue[] = "true";
const char kFalse[] = "false";

// outId is written only on a match, so callers must look at the result first. A name that is just
// the prefix matches and gives an empty id.
bool IsGroupSection(const GBuffer& name, GString& outId)
{
    const GBuffer prefix(kGroupPrefix);
    if (!name.StartsWith(prefix))
        return false;
    outId = GString::FromUTF8(name.GetData() + prefix.GetLength(), name.GetLength() - prefix.GetLength());
    return true;
}

GBuffer GroupSection(const GString& id)
{
    GBuffer name(kGroupPrefix);
    name += id.GetBytes(GUTF8Encoding::GetInstance());
    return name;
}

// The C library's reading of a number (leading blanks, a sign, digits; none
// gives 0), saturated instead of overflowing, then cut to 32 bits.
int32_t ReadInterval(const GString& text)
{
    const GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    const char* p = bytes.GetData();
    const char* end = p + bytes.GetLength();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        // Tested before multiplying, because signed overflow is undefined: a value that passes
        // still fits after times ten plus nine. A number of twenty nines stops here and ends as -1
        // after the cut to 32 bits.
        if (value > (std::numeric_limits<int64_t>::max() - 9) / 10)
        {
            value = std::numeric_limits<int64_t>::max();
            break;
        }
        value = value * 10 + (*p - '0');
    }
    // Going through unsigned types keeps the low 32 bits: 4294967356, which is 2^32 + 60, gives
    // 60. value is at most the 64-bit maximum, so negating it cannot overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(negative ? -value : value)));
}

void ReadUsers(const GString& text, GTable<GCVASUser>& outUsers)
{
    GTable<GString> names;
    ParseConfigList(text, names);
    outUsers.RemoveAll();
    for (const GString& name : names)
        outUsers.AppendUnique(GCVASUser(name));
}

// Only the names go to the file, so two users with equal names leave one entry. ReadUsers rebuilds
// the users from these names.
GTable<GString> UserNames(const GTable<GCVASUser>& users)
{
    GTable<GString> names;
    for (const GCVASUser& user : users)
        names.AppendUnique(user.GetName());
    return names;
}

// An empty list takes the key out instead of writing an empty value. ReadGroup and LoadConfig then
// do not meet the key and leave that field at its initial value.
void SetList(GPrefModule& module, const GBuffer& section, const GBuffer& key, const GTable<GString>& entries)
{
    if (entries.IsEmpty())
        module.Remove(section, key);
    else
        module.Set(section, key, FormatConfigList(entries));
}

// Builds a record from whichever known keys the section has, in whatever order they come. Other
// keys are passed over, and a missing key leaves the record's initial value. The id comes from the
// section name, not from a key.
GCVTGroupInfo ReadGroup(const GString& id, const GPrefModule::Section& keys)
{
    GCVTGroupInfo group{GString()};
    group.SetGroupId(id);
    for (const auto& entry : keys)
    {
        const GBuffer& key = entry.GetKey();
        const GString& value = entry.GetValue();
        if (key == kGroupName)
        {
            group.SetGroupName(ParseConfigListFirst(value));
        }
        else if (key == kIncludeOption)
        {
            // Only the two texts that WriteGroup writes are accepted. Anything else throws, which
            // ends the whole LoadConfig call before it has changed mData.
            const GString option = ParseConfigListFirst(value);
            if (option == GString(kUsersAndGroups))
                group.SetIncludeOption(GCVTGroupInfo::kIncludeUsersAndGroups);
            else if (option == GString(kEverybody))
                group.SetIncludeOption(GCVTGroupInfo::kIncludeEverybody);
            else
                throw GSimpleException(kMsgUnsupportedIncludeOptionInFile);
        }
        else if (key == kIncludeUsers || key == kExcludeUsers)
        {
            GTable<GCVASUser> users;
            ReadUsers(value, users);
            if (key == kIncludeUsers)
                group.SetIncludeUsers(users);
            else
                group.SetExcludeUsers(users);
        }
        else if (key == kIncludeGroups || key == kExcludeGroups || key == kPresetPaths)
        {
            GTable<GString> texts;
            ParseConfigList(value, texts);
            if (key == kIncludeGroups)
                group.SetIncludeGroups(texts);
            else if (key == kExcludeGroups)
                group.SetExcludeGroups(texts);
            else
                group.SetDatabasePaths(texts);
        }
        else if (key == kPresetTypes)
        {
            GTable<GString> texts;
            ParseConfigList(value, texts);
            GTable<GBuffer> kinds;
            // The record keeps kinds as bytes while the list parser yields text, so each text is
            // taken as its UTF-8 bytes. WriteGroup goes the other way.
            for (const GString& text : texts)
                kinds.Append(text.GetBytes(GUTF8Encoding::GetInstance()));
            group.SetRestrictedPresetTypes(kinds);
        }
    }
    // Runs after the loop because the keys may come in any order. A group with no GroupName key is
    // named by its id, and the next save writes that id as its name.
    if (group.GetGroupName().IsEmpty())
        group.SetGroupName(id);
    return group;
}

void WriteGroup(GPrefModule& module, const GBuffer& section, const GCVTGroupInfo& group)
{
    // The check comes before the first key is set, so a record with an unknown option changes
    // nothing in the module.
    const int32_t option = group.GetIncludeOption();
    if (option != GCVTGroupInfo::kIncludeEverybody && option != GCVTGroupInfo::kIncludeUsersAndGroups)
        throw GSimpleException(kMsgUnsupportedIncludeOption);
    // A list of at most one entry, used for the name and then for the option, so that both go
    // through SetList like the real lists. An empty name leaves it empty, which drops the key.
    GTable<GString> one;
    if (!group.GetGroupName().IsEmpty())
        one.Append(group.GetGroupName());
    SetList(module, section, kGroupName, one);
    one.RemoveAll();
    one.Append(GString(option == GCVTGroupInfo::kIncludeEverybody ? kEverybody : kUsersAndGroups));
    SetList(module, section, kIncludeOption, one);
    SetList(module, section, kIncludeUsers, UserNames(group.GetIncludeUsers()));
    SetList(module, section, kIncludeGroups, group.GetIncludeGroups());
    SetList(module, section, kExcludeUsers, UserNames(group.GetExcludeUsers()));
    SetList(module, section, kExcludeGroups, group.GetExcludeGroups());
    SetList(module, section, kPresetPaths, group.GetDatabasePaths());
    GTable<GString> kinds;
    for (const GBuffer& kind : group.GetRestrictedPresetTypes())
        kinds.Append(GString::FromUTF8(kind.GetData(), kind.GetLength()));
    SetList(module, section, kPresetTypes, kinds);
}

// Takes out the keys ReadGroup knows and leaves others in the section. A key added to ReadGroup
// and WriteGroup needs a place in this list too, or it stays behind when its group is deleted.
void RemoveGroupKeys(GPrefModule& module, const GBuffer& section)
{
    for (const GBuffer* key : {&kGroupName, &kIncludeOption, &kIncludeUsers, &kIncludeGroups, &kExcludeUsers,
                               &kExcludeGroups, &kPresetPaths, &kPresetTypes})
        module.Remove(section, *key);
}
} // namespace

GPathName GCVTSettingsManager::GetDefaultConfigPath()
{
    const GPathName folder(GFileSystem::GetSpecialFolder(GSpecialFolder::kMakerMachinePreferences),
                           GPathName(kDataFolderName));
    return GPathName(folder, GPathName(kConfigFileName));
}

void GCVTSettingsManager::LoadConfig()
{
    // Everything is read into a local database, and mData is replaced only at the end. If
    // ReadGroup throws halfway, the settings in use stay as they were.
    Database database;
    CorvanePrefModule module(mConfigPath);
    GTable<GBuffer> sections;
    module.GetSectionNames(sections);
    GString id;
    for (const GBuffer& name : sections)
    {
        if (!IsGroupSection(name, id))
            continue;
        GPrefModule::Section keys;
        module.GetSection(name, keys);
        database.mGroups.Set(id, ReadGroup(id, keys));
    }
    if (module.Contains(kGlobalSection, kUserList))
        ReadUsers(module.Get(kGlobalSection, kUserList), database.mUsers);
    // Keys the file lacks leave the initial values of the preferences. A flag is on only when its
    // text equals "true"; other text, such as "yes", turns it off.
    GCVTPreferences& preferences = database.mPreferences;
    if (module.Contains(kPreferencesSection, kWatchDatabases))
        preferences.mWatchDatabases = module.Get(kPreferencesSection, kWatchDatabases) == GString(kTrue);
    if (module.Contains(kPreferencesSection, kWatchDatabasesInterval))
        preferences.mWatchDatabasesInterval =
            ReadInterval(module.Get(kPreferencesSection, kWatchDatabasesInterval));
    if (module.Contains(kPreferencesSection, kCleanConnections))
        preferences.mCleanConnections = module.Get(kPreferencesSection, kCleanConnections) == GString(kTrue);
    if (module.Contains(kPreferencesSection, kCleanConnectionsInterval))
        preferences.mCleanConnectionsInterval =
            ReadInterval(module.Get(kPreferencesSection, kCleanConnectionsInterval));
    mData = std::move(database);
}

// Brings the file in line with the database in two passes, first over the file's sections, then
// over the groups. With sections a and b in the file and groups b and c in the database, a loses
// its keys, b is rewritten in place and c gets a new section.
void GCVTSettingsManager::SaveConfig(const Database& database)
{
    // Reading first keeps the sections and keys this manager does not know.
    CorvanePrefModule module(mConfigPath);
    GTable<GBuffer> sections;
    module.GetSectionNames(sections);
    GHashTable<GString, bool> written;
    GString id;
    for (const GBuffer& name : sections)
    {
        if (!IsGroupSection(name, id))
            continue;
        const GCVTGroupInfo* group = database.mGroups.FindValue(id);
        if (group == nullptr)
        {
            RemoveGroupKeys(module, name);
            continue;
        }
        WriteGroup(module, name, *group);
        written.Set(id, true);
    }
    // written limits this pass to the groups that had no section yet.
    for (const auto& entry : database.mGroups)
    {
        if (!written.Contains(entry.GetKey()))
            WriteGroup(module, GroupSection(entry.GetKey()), entry.GetValue());
    }
    SetList(module, kGlobalSection, kUserList, UserNames(database.mUsers));
    const GCVTPreferences& preferences = database.mPreferences;
    // Unlike empty lists, preferences are written on every save, so values nobody changed also end
    // up in the file.
    module.Set(kPreferencesSection, kWatchDatabases, GString(preferences.mWatchDatabases ? kTrue : kFalse));
    module.Set(kPreferencesSection, kWatchDatabasesInterval, GString(preferences.mWatchDatabasesInterval));
    module.Set(kPreferencesSection, kCleanConnections,
               GString(preferences.mCleanConnections ? kTrue : kFalse));
    module.Set(kPreferencesSection, kCleanConnectionsInterval,
               GString(preferences.mCleanConnectionsInterval));
    // Comes last, after every group has passed WriteGroup's check; an exception earlier skips it.
    module.Flush();
}
