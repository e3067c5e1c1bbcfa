#pragma once

// Configuration file text with groups written straight into it, for graphs
// the management service would refuse (too deep, naming missing groups)
// but a file from elsewhere may hold.

#include <string>
#include <vector>

namespace storedgroups
{

struct StoredGroup
{
    std::string mId;
    // Empty: the group includes everybody.
    std::vector<std::string> mIncludeUsers = {};
    std::vector<std::string> mExcludeUsers = {};
    std::vector<std::string> mIncludeGroups = {};
    std::vector<std::string> mExcludeGroups = {};
    std::vector<std::string> mFolders = {};
    bool mEverybody = false;
};

// One list value as it stands in the file, escapes included.
inline std::string ListValue(const std::vector<std::string>& entries)
{
    std::string value = "\"#BEGINTABLE\\n";
    for (const std::string& entry : entries)
        value += "\\\"" + entry + "\\\"\\n";
    return value + "#ENDTABLE\\n\"";
}

inline std::string ConfigText(const std::vector<StoredGroup>& groups)
{
    std::string text = "#BEGINCONFIG\n";
    for (const StoredGroup& group : groups)
    {
        text += "\n\"Group:" + group.mId + "\"\n#BEGINDICT\n";
        text += "\"GroupName\" " + ListValue({"Name " + group.mId}) + "\n";
        text += "\"IncludeOption\" " +
                ListValue({group.mEverybody ? "Everybody" : "These Users and Groups"}) + "\n";
        const struct
        {
            const char* key;
            const std::vector<std::string>& entries;
        } lists[] = {{"IncludeUsers", group.mIncludeUsers},
                     {"ExcludeUsers", group.mExcludeUsers},
                     {"IncludeGroups", group.mIncludeGroups},
                     {"ExcludeGroups", group.mExcludeGroups},
                     {"PresetPaths", group.mFolders}};
        for (const auto& list : lists)
        {
            if (!list.entries.empty())
                text += std::string("\"") + list.key + "\" " + ListValue(list.entries) + "\n";
        }
        text += "#ENDDICT\n";
    }
    return text + "\n#ENDCONFIG\n";
}

// Groups "g0" to "g<count-1>", each including the next; the last includes
// the user and distributes the folder.
inline std::vector<StoredGroup> Chain(int count, const std::string& user, const std::string& folder)
{
    std::vector<StoredGroup> groups;
    for (int i = 0; i < count; ++i)
    {
        StoredGroup group{"g" + std::to_string(i)};
        if (i + 1 < count)
            group.mIncludeGroups = {"g" + std::to_string(i + 1)};
        else
            group.mIncludeUsers = {user};
        group.mFolders = {folder};
        groups.push_back(group);
    }
    return groups;
}

// Rungs "r0" to "r<count-1>": each includes the two below it; the lowest
// includes a group that does not exist, so nobody is a member and a walk
// of every path below the top is a walk of exponentially many. With loop,
// the lowest also includes the highest.
inline std::vector<StoredGroup> Ladder(int count, bool loop)
{
    std::vector<StoredGroup> groups;
    for (int i = 0; i < count; ++i)
    {
        StoredGroup group{"r" + std::to_string(i)};
        for (int below = i - 1; below >= 0 && below >= i - 2; --below)
            group.mIncludeGroups.push_back("r" + std::to_string(below));
        groups.push_back(group);
    }
    groups[0].mIncludeGroups = {"missing"};
    if (loop)
        groups[0].mIncludeGroups.push_back("r" + std::to_string(count - 1));
    return groups;
}

} // namespace storedgroups
