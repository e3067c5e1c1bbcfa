/*
 * Reads and changes the users, groups and preferences kept in the configuration file. A change
 * takes the lock, copies mData, edits the copy and hands it to Commit, which saves it before it
 * replaces mData, so an exception on the way leaves memory as it was. A change of the groups also
 * calls BeginGroupChange while the old groups are still in place, and Changed once the new ones
 * are. The helpers at the top work on the tables they are given and take no lock. Several steps
 * lock again under a caller's lock, which is why the mutex is recursive.
 */
#include "server/settings/GCVTSettingsManager.h"

#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/core/GLngException.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// GFileSystem::GetPermissions: the rights of the calling process itself.
constexpr int kPermissionsOfCurrentUser = 8;

const char kDefaultUserName[] = "Admin";
const char kAdministratorGroupName[] = "Administrator";
const char kPreflightGroupName[] = "Preflight";

// Removes every entry equal to the value; whether there was one.
template <class T> bool RemoveEvery(GTable<T>& table, const T& value)
{
    bool removed = false;
    // Runs from the end, so a removal shifts only entries already visited: with the value at 1 and
    // 2, index 2 goes first and index 1 is still right.
    for (int i = table.GetCount() - 1; i >= 0; --i)
    {
        if (table[i] == value)
        {
            table.Remove(i);
            removed = true;
        }
    }
    return removed;
}

// Pointers to a getter and its setter let RemoveFromGroups serve both the user lists and the lists
// of group ids.
template <class T> using ListGetter = const GTable<T>& (GCVTGroupInfo::*)() const;
template <class T> using ListSetter = void (GCVTGroupInfo::*)(const GTable<T>&);

// Removes the value from one include and one exclude list of every group;
// the groups that changed, each once.
template <class T>
GTable<GString> RemoveFromGroups(GCVTSettingsManager::GroupTable& groups, const T& value,
                                 ListGetter<T> getIncluded, ListSetter<T> setIncluded,
                                 ListGetter<T> getExcluded, ListSetter<T> setExcluded)
{
    GTable<GString> changed;
    for (auto& entry : groups)
    {
        GCVTGroupInfo& group = entry.GetValue();
        // The getters give constant tables, so the removal works on copies that the setters put
        // back whole.
        GTable<T> included = (group.*getIncluded)();
        GTable<T> excluded = (group.*getExcluded)();
        const bool wasIncluded = RemoveEvery(included, value);
        const bool wasExcluded = RemoveEvery(excluded, value);
        // An untouched group skips the setters, which for user lists would build new tables and
        // end the sharing with earlier copies.
        if (!wasIncluded && !wasExcluded)
            continue;
        (group.*setIncluded)(included);
        (group.*setExcluded)(excluded);
        changed.AppendUnique(entry.GetKey());
    }
    return changed;
}

// Index of every group and every group id named in a list, with the edges
// from a group to the groups it includes or excludes, in both directions.
struct GroupGraph
{
    std::vector<std::vector<int>> mDown;
    std::vector<std::vector<int>> mUp;
    GHashTable<GString, int> mIndex;

    int IndexOf(const GString& id)
    {
        // An id that is only named in a list gets a node too, so it counts in a chain even when no
        // group is stored under it.
        if (const int* found = mIndex.FindValue(id))
            return *found;
        const int node = static_cast<int>(mDown.size());
        mDown.emplace_back();
        mUp.emplace_back();
        mIndex.Set(id, node);
        return node;
    }

    void AddEdges(int from, const GCVTGroupInfo& group)
    {
        for (const GTable<GString>* list : {&group.GetIncludeGroups(), &group.GetExcludeGroups()})
        {
            for (const GString& id : *list)
            {
                // IndexOf may grow both vectors, so it must run before either of them is indexed;
                // a reference to mDown[from] held across it could dangle.
                const int to = IndexOf(id);
                mDown[from].push_back(to);
                mUp[to].push_back(from);
            }
        }
    }
};

// The number of groups on the longest chain that starts at the node, a loop
// ending the chain. Walked with a stack of its own: stored graphs may be
// deep.
int LongestChain(const std::vector<std::vector<int>>& edges, int start)
{
    // One node on the current path. mNext is the next edge to follow, and mBest the longest chain
    // found so far among the nodes its edges lead to, without the node itself.
    struct Frame
    {
        int mNode;
        size_t mNext;
        int mBest;
    };
    // 0 means not finished yet, because a finished node has a length of at least 1.
    std::vector<int> length(edges.size(), 0);
    std::vector<bool> onPath(edges.size(), false);
    std::vector<Frame> stack{{start, 0, 0}};
    onPath[start] = true;
    for (;;)
    {
        // Fetched anew on every pass: push_back may move the frames, so the reference must not be
        // used after it.
        Frame& frame = stack.back();
        if (frame.mNext < edges[frame.mNode].size())
        {
            const int next = edges[frame.mNode][frame.mNext++];
            // The edge closes a loop and adds nothing: with A to B and B back to A, a walk from A
            // gives B the length 1 and A the length 2.
            if (onPath[next])
                continue;
            // A node reached a second time is not walked again, which keeps the work in step with
            // the number of edges even when many groups share the same ones.
            if (length[next] != 0)
            {
                frame.mBest = std::max(frame.mBest, length[next]);
                continue;
            }
            onPath[next] = true;
            stack.push_back({next, 0, 0});
            continue;
        }
        // With edges A to B, A to C and B to C, C ends with 1, B with 2 and A with 3.
        const int done = frame.mBest + 1;
        length[frame.mNode] = done;
        // Off the path again, so that another branch may lead to this node without being taken for
        // a loop.
        onPath[frame.mNode] = false;
        stack.pop_back();
        if (stack.empty())
            return done;
        stack.back().mBest = std::max(stack.back().mBest, done);
    }
}

// The number of groups on the longest chain through the group, as it would
// be stored among the others; a new group has no id yet, and no group names
// it.
int ChainThrough(const GCVTSettingsManager::GroupTable& groups, const GCVTGroupInfo& group)
{
    const GString& id = group.GetGroupId();
    GroupGraph graph;
    // The group passed in supplies the edges of its node, so the result describes the graph as it
    // would be after the change.
    const int node = graph.IndexOf(id);
    graph.AddEdges(node, group);
    for (const auto& entry : groups)
    {
        // The stored version of the same group is left out, or its old edges would be counted
        // beside the new ones.
        if (id.IsEmpty() || entry.GetKey() != id)
            graph.AddEdges(graph.IndexOf(entry.GetKey()), entry.GetValue());
    }
    // The group is in both halves, hence the minus 1: if Y includes X, X includes A and A includes
    // B, X counts 2 upwards and 3 downwards, which makes 4.
    return LongestChain(graph.mUp, node) + LongestChain(graph.mDown, node) - 1;
}

// Preset folders are compared and watched by their full path: an empty or
// relative one would be resolved against whatever folder the server runs in.
void CheckDatabasePaths(const GCVTGroupInfo& group)
{
    for (const GString& text : group.GetDatabasePaths())
    {
        // Only the form of the path is checked here; a folder that does not exist passes.
        if (text.IsEmpty() || !GPathName(text).IsAbsolute())
            throw GSimpleException(GMessageID::kInvalidPath);
    }
}

bool SamePaths(const GTable<GPathName>& left, const GTable<GPathName>& right)
{
    // The order counts as well: the same paths in another order are taken as a change, which costs
    // no more than another hand-over to the listener.
    if (left.GetCount() != right.GetCount())
        return false;
    for (int i = 0; i < left.GetCount(); ++i)
    {
        if (!(left[i] == right[i]))
            return false;
    }
    return true;
}

// The name without a trailing " (n)" part: cut at the last "(" that leaves
// room for at least two more characters, with the blank before it.
GString BaseNameForDuplicate(const GString& name)
{
    GString units(name);
    units.ConvertToUnicode();
    // The length in UTF-16 units of two bytes each, the measure the search position below is given
    // in.
    const int length = units.GetBuffer().GetLength() / 2;
    // "Preflight (2)" has 13 units, so the search starts at 10 and finds the "(" there; with the
    // blank at 9 dropped, "Preflight" remains. The text after the "(" is not looked at, so "Sales
    // (North)" is cut to "Sales". A name shorter than 3 units is kept whole.
    const int open = length >= 3 ? name.FindLastChar('(', length - 3) : -1;
    if (open < 0)
        return name;
    int end = open;
    if (end > 0 && name.Mid(end - 1, 1) == GString(" "))
        --end;
    return name.Mid(0, end);
}
} // namespace

GCVTSettingsManager::GCVTSettingsManager(const GPathName& configPath, GCVTSettingsListener* listener)
    : mConfigPath(configPath), mListener(listener)
{
    // The folder must exist before CreateDefaultConfig can save a file into it.
    const GPathName folder = mConfigPath.GetParent();
    if (!GFileSystem::FolderExists(folder))
        GFileSystem::CreateFolder(folder);
    if (GFileSystem::FileExists(mConfigPath))
        LoadConfig();
    else
        CreateDefaultConfig();
    GCVTPreferences preferences;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        // Needed on both ways in: the default groups have no paths, so the Commit inside
        // CreateDefaultConfig sees no difference and hands nothing over.
        UpdateWatchedDatabases();
        // Copied under the lock so that the announcement can be made after it is released.
        preferences = mData.mPreferences;
    }
    AnnounceWatchSettings(preferences);
}

GCVTSettingsManager::~GCVTSettingsManager() = default;

void GCVTSettingsManager::Commit(Database&& changed)
{
    // Must come first: if saving throws, mData still matches the file.
    SaveConfig(changed);
    // Compared before the move, which gives up the contents of the changed copy and overwrites the
    // old paths.
    const bool pathsChanged = !SamePaths(CollectDatabasePaths(changed), CollectDatabasePaths(mData));
    mData = std::move(changed);
    if (pathsChanged)
        UpdateWatchedDatabases();
}

void GCVTSettingsManager::CommitGroupChange(Database&& changed)
{
    // When the paths did change, Commit has handed them over already and the listener gets the
    // same list twice.
    Commit(std::move(changed));
    // Even with the same paths: a path that was no folder when it was
    // handed over may be one now, and only a new hand-over watches it.
    UpdateWatchedDatabases();
}

GTable<GPathName> GCVTSettingsManager::CollectDatabasePaths(const Database& database)
{
    GTable<GPathName> paths;
    for (const auto& entry : database.mGroups)
    {
        for (const GString& path : entry.GetValue().GetDatabasePaths())
            paths.AppendUnique(GPathName(path));
    }
    return paths;
}

void GCVTSettingsManager::UpdateWatchedDatabases()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // By now the callers have replaced mData. An exception let through would report a saved change
    // as failed and keep UpdateGroupInfo, AddGroup and RemoveGroup from calling Changed.
    try
    {
        if (mListener != nullptr)
            mListener->WatchedDatabasesChanged(CollectDatabasePaths(mData));
    }
    catch (...)
    {
        // The change is saved; watching catches up with the next change.
        GDump::LogCurrentException("GCVTSettingsManager::UpdateWatchedDatabases");
    }
}

void GCVTSettingsManager::AnnounceWatchSettings(const GCVTPreferences& preferences)
{
    // Nothing is caught here: an exception from the listener reaches the caller of SetPreferences
    // although the preferences are already saved.
    if (mListener != nullptr)
        mListener->WatchSettingsChanged(preferences.mWatchDatabases, preferences.mWatchDatabasesInterval);
}

std::unique_ptr<GCVTSettingsListener::GroupChange> GCVTSettingsManager::BeginGroupChange()
{
    // Callers hold mLock, as the groups are read here, and must test the result, which is null
    // without a listener.
    return mListener != nullptr ? mListener->GroupsChanging(mData.mGroups) : nullptr;
}

void GCVTSettingsManager::CreateDefaultConfig()
{
    // Built in memory and saved once, so a crash cannot leave half of it.
    Database database;
    // Filled by AddUserTo and then used in the group below, so that the group names exactly the
    // user that was stored.
    GCVASUser admin;
    AddUserTo(database, GString(kDefaultUserName), admin);

    GCVTGroupInfo administrators{GString(kAdministratorGroupName)};
    administrators.SetIncludeOption(GCVTGroupInfo::kIncludeUsersAndGroups);
    GTable<GCVASUser> users;
    users.Append(admin);
    administrators.SetIncludeUsers(users);
    GString administratorsId;
    // Has to come before the second group, which refers to the first by the id made here.
    AddGroupTo(database, administrators, administratorsId);

    // The include option stays at kIncludeEverybody, so together with the exclusion this group
    // stands for everybody outside the first one.
    GCVTGroupInfo preflight{GString(kPreflightGroupName)};
    GTable<GString> excluded;
    excluded.Append(administratorsId);
    preflight.SetExcludeGroups(excluded);
    GString preflightId;
    AddGroupTo(database, preflight, preflightId);

    // No lock is taken, because this runs only from the constructor, before callers can have the
    // manager.
    Commit(std::move(database));
}

void GCVTSettingsManager::GetUsers(GTable<GCVASUser>& outUsers)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    outUsers = mData.mUsers;
}

void GCVTSettingsManager::AddUserTo(Database& database, const GString& name, GCVASUser& outUser)
{
    // Works on the database it is given, which lets CreateDefaultConfig use it without a save for
    // each user.
    if (name.IsEmpty())
        throw GSimpleException(kMsgEmptyUserName);
    for (const GCVASUser& user : database.mUsers)
    {
        if (user.Matches(name))
            throw GLngException(kMsgUserAlreadyExists, name);
    }
    outUser = GCVASUser(name);
    // Compares whole records, after Matches has tested the name alone; a record equal to a listed
    // one is not added again, and the call still succeeds.
    database.mUsers.AppendUnique(outUser);
}

void GCVTSettingsManager::AddUser(const GString& name, GCVASUser& outUser)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Database changed = mData;
    GCVASUser user;
    AddUserTo(changed, name, user);
    Commit(std::move(changed));
    // Set after the commit, so a failed save leaves the caller's record alone.
    outUser = user;
}

void GCVTSettingsManager::RemoveUser(const GCVASUser& user, GTable<GString>& outChangedGroups)
{
    // Cleared before anything can throw, so after a failure the list is empty and not left over
    // from an earlier call.
    outChangedGroups.RemoveAll();
    if (user.GetLogonName().IsEmpty() && user.GetDisplayName().IsEmpty())
        throw GSimpleException(kMsgEmptyUserName);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Database changed = mData;
    // Takes an equal record, not just a matching name; with none found, the copy is dropped and
    // nothing is saved.
    if (!RemoveEvery(changed.mUsers, user))
        throw GLngException(kMsgRemoveUserNotFound, user.GetDisplayText());
    // The user goes from the lists of all groups in the same copy, so one save covers both and the
    // file never has a group naming the removed user because of a save that failed between them.
    const GTable<GString> groups = RemoveFromGroups(
        changed.mGroups, user, &GCVTGroupInfo::GetIncludeUsers, &GCVTGroupInfo::SetIncludeUsers,
        &GCVTGroupInfo::GetExcludeUsers, &GCVTGroupInfo::SetExcludeUsers);
    Commit(std::move(changed));
    outChangedGroups = groups;
}

void GCVTSettingsManager::GetGroupIds(GTable<GString>& outIds)
{
    outIds.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& entry : mData.mGroups)
        outIds.Append(entry.GetKey());
}

void GCVTSettingsManager::GetGroupName(const GString& id, GString& outName)
{
    if (id.IsEmpty())
        throw GSimpleException(kMsgInvalidGroup);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const GCVTGroupInfo* group = mData.mGroups.FindValue(id);
    // The pointer leads into mData and is good only under the lock, so the name is copied out
    // before returning.
    if (group == nullptr)
        throw GSimpleException(kMsgGroupNameOfMissingGroup);
    outName = group->GetGroupName();
}

void GCVTSettingsManager::GetGroupInfo(const GString& id, GCVTGroupInfo& outGroup)
{
    if (id.IsEmpty())
        throw GSimpleException(kMsgInvalidGroup);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const GCVTGroupInfo* group = mData.mGroups.FindValue(id);
    if (group == nullptr)
        throw GSimpleException(kMsgPropertiesOfMissingGroup);
    // Copying is cheap even for long user lists, which the copy shares, and the caller can go on
    // using it after the lock is released.
    outGroup = *group;
}

void GCVTSettingsManager::ValidateGroup(const GCVTGroupInfo& group)
{
    if (group.GetGroupName().IsEmpty())
        throw GSimpleException(kMsgEmptyGroupName);
    // Any other option could never be written to the file again.
    const int32_t option = group.GetIncludeOption();
    if (option != GCVTGroupInfo::kIncludeEverybody && option != GCVTGroupInfo::kIncludeUsersAndGroups)
        throw GSimpleException(kMsgUnsupportedIncludeOption);
    // Empty include lists are refused only for this option; a group for everybody needs none.
    if (option == GCVTGroupInfo::kIncludeUsersAndGroups && group.GetIncludeUsers().IsEmpty() &&
        group.GetIncludeGroups().IsEmpty())
        throw GSimpleException(kMsgIncludeListEmpty);
    // The two checks for entries in both lists apply whatever the include option is.
    for (const GCVASUser& user : group.GetIncludeUsers())
    {
        if (group.GetExcludeUsers().Find(user) >= 0)
            throw GLngException(kMsgUserInBothLists, user.GetDisplayText());
    }
    for (const GString& id : group.GetIncludeGroups())
    {
        if (group.GetExcludeGroups().Find(id) >= 0)
        {
            GString name;
            // Looks the name up for the message and takes the lock itself, since AddGroup
            // validates before locking. If the id has no stored group, the exception from
            // GetGroupName leaves instead.
            GetGroupName(id, name);
            throw GLngException(kMsgGroupInBothLists, name);
        }
    }
    CheckDatabasePaths(group);
}

void GCVTSettingsManager::CheckGroupGraph(const GCVTGroupInfo& group)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const GString& id = group.GetGroupId();
    for (const GString& included : group.GetIncludeGroups())
    {
        // A group may include itself, as the chain walk stops at loops. Only included ids are
        // looked up; excluded ones just count in the chain.
        if (included != id && !mData.mGroups.Contains(included))
            throw GLngException(kMsgGroupNotFound, included);
    }
    const int depth = ChainThrough(mData.mGroups, group);
    if (depth <= kMaxGroupDepth)
        return;
    // A stored graph may be deeper already: a change that makes the chain
    // no longer is let through, so it can be cut down step by step.
    const GCVTGroupInfo* stored = id.IsEmpty() ? nullptr : mData.mGroups.FindValue(id);
    // With 64 allowed and a stored chain of 70, an update that gives 70 or 69 passes and one that
    // gives 71 is refused. A new group has no stored version and gets no such allowance.
    if (stored != nullptr && depth <= ChainThrough(mData.mGroups, *stored))
        return;
    throw GCustomException(kMsgServerSettingFailed,
                           "The groups would be nested too deeply: a chain of included and excluded "
                           "groups through this group would hold " +
                               std::to_string(depth) + " groups; at most " + std::to_string(kMaxGroupDepth) +
                               " are allowed.");
}

void GCVTSettingsManager::GetOtherGroupNames(const GString& id, GTable<GString>& outNames)
{
    outNames.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& entry : mData.mGroups)
    {
        // An empty id leaves no group out, which HasGroupNamed relies on to search all names.
        if (id.IsEmpty() || entry.GetKey() != id)
            outNames.Append(entry.GetValue().GetGroupName());
    }
}

bool GCVTSettingsManager::HasGroupNamed(const GString& name)
{
    GTable<GString> names;
    GetOtherGroupNames(GString(), names);
    return names.Find(name) >= 0;
}

void GCVTSettingsManager::UpdateGroupInfo(const GCVTGroupInfo& group)
{
    const GString& id = group.GetGroupId();
    if (id.IsEmpty())
        throw GSimpleException(kMsgInvalidGroup);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mData.mGroups.Contains(id))
        throw GSimpleException(kMsgUpdateMissingGroup);
    ValidateGroup(group);
    CheckGroupGraph(group);
    GTable<GString> others;
    GetOtherGroupNames(id, others);
    // The group's own name is not among the others, so an update that keeps the name is no clash.
    if (others.Find(group.GetGroupName()) >= 0)
        throw GLngException(kMsgGroupAlreadyExists, group.GetGroupName());
    // Without subscribed clients a change pushes nothing.
    auto pushes = BeginGroupChange();
    Database changed = mData;
    // Replaces the whole record, so a caller that wants to change one field starts from what
    // GetGroupInfo returned.
    changed.mGroups.Set(id, group);
    CommitGroupChange(std::move(changed));
    // Still under the lock, so the groups passed are those of this change and not of a later one.
    if (pushes)
        pushes->Changed(mData.mGroups);
}

void GCVTSettingsManager::AddGroupTo(Database& database, const GCVTGroupInfo& group, GString& outId)
{
    // Searches the database passed in and not mData, since CreateDefaultConfig adds its second
    // group before anything is kept.
    for (const auto& entry : database.mGroups)
    {
        if (entry.GetValue().GetGroupName() == group.GetGroupName())
            throw GLngException(kMsgGroupAlreadyExists, group.GetGroupName());
    }
    GBuffer id;
    mGenerator.GenerateText(id);
    GCVTGroupInfo stored(group);
    // Overwrites any id in the caller's record, so adding a record read from a stored group makes
    // a second group and does not replace the first.
    stored.SetGroupId(GString(id));
    database.mGroups.Set(stored.GetGroupId(), stored);
    outId = stored.GetGroupId();
}

void GCVTSettingsManager::AddGroup(const GCVTGroupInfo& group, GString& outId)
{
    ValidateGroup(group);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Checked under the lock: the groups it leads to may change meanwhile.
    GCVTGroupInfo added(group);
    // Without this, a record carrying the id of a stored group would take that group's place in
    // the chain check, along with the groups that name it.
    added.SetGroupId(GString());
    CheckGroupGraph(added);
    Database changed = mData;
    GString id;
    AddGroupTo(changed, group, id);
    // Asked for only after the checks and AddGroupTo, so a name already in use throws before the
    // listener has copied anything.
    auto pushes = BeginGroupChange();
    CommitGroupChange(std::move(changed));
    outId = id;
    if (pushes)
        pushes->Changed(mData.mGroups);
}

void GCVTSettingsManager::DuplicateGroup(const GString& id, GString& outId)
{
    // Held from the search for a free name to the end of AddGroup, so no other caller can take the
    // name in between.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    GString name;
    GetGroupName(id, name);
    const GString base = BaseNameForDuplicate(name);
    GString candidate;
    // If "Preflight" and "Preflight (2)" exist, duplicating either one tries 2, finds it taken and
    // settles on "Preflight (3)".
    for (int number = 2;; ++number)
    {
        candidate = base;
        candidate += GString(" (");
        candidate += GString(number);
        candidate += GString(")");
        if (!HasGroupNamed(candidate))
            break;
    }
    // The lookup cannot give null: GetGroupName has already thrown for a missing id, and the lock
    // has been held since.
    GCVTGroupInfo copy(*mData.mGroups.FindValue(id));
    copy.SetGroupId(GString());
    copy.SetGroupName(candidate);
    // The copy passes through the same validation and chain check as any new group.
    AddGroup(copy, outId);
}

void GCVTSettingsManager::RemoveGroup(const GString& id, GTable<GString>& outChangedGroups)
{
    outChangedGroups.RemoveAll();
    if (id.IsEmpty())
        throw GSimpleException(kMsgInvalidGroup);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mData.mGroups.Contains(id))
        throw GSimpleException(kMsgRemoveMissingGroup);
    // Must precede the commit, because the listener has to see the group that is about to go.
    auto pushes = BeginGroupChange();
    Database changed = mData;
    changed.mGroups.Remove(id);
    // Groups that went on including the removed id would be refused by CheckGroupGraph at their
    // next update.
    const GTable<GString> groups = RemoveFromGroups(
        changed.mGroups, id, &GCVTGroupInfo::GetIncludeGroups, &GCVTGroupInfo::SetIncludeGroups,
        &GCVTGroupInfo::GetExcludeGroups, &GCVTGroupInfo::SetExcludeGroups);
    CommitGroupChange(std::move(changed));
    outChangedGroups = groups;
    if (pushes)
        pushes->Changed(mData.mGroups);
}

void GCVTSettingsManager::CheckPath(const GPathName& path, GLngString& outMessage)
{
    // Reset first, because an empty message is the answer for a readable path.
    outMessage = GLngString();
    try
    {
        if (GFileSystem::FileExistsNoThrow(path) || GFileSystem::FolderExistsNoThrow(path))
        {
            bool readable = false;
            // Only the read right is asked for; the two null pointers stand for results that are
            // not needed.
            GFileSystem::GetPermissions(path, kPermissionsOfCurrentUser, &readable, nullptr, nullptr);
            if (!readable)
                outMessage = GLngString(kMsgNoReadAccess);
            return;
        }
        outMessage = GLngString(kMsgPathDoesNotExist);
    }
    catch (const GException& error)
    {
        // An error while checking becomes the answer itself, so callers get a message and no
        // GException.
        outMessage = error.GetMessage();
    }
}

void GCVTSettingsManager::SetPreferences(const GCVTPreferences& preferences)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        Database changed = mData;
        changed.mPreferences = preferences;
        // The groups are unchanged, so Commit finds the same paths and the folders are not handed
        // over again.
        Commit(std::move(changed));
    }
    // Outside the lock: stopping waits for the watcher thread, whose push
    // planning reads the groups through this manager.
    AnnounceWatchSettings(preferences);
}

void GCVTSettingsManager::GetPreferences(GCVTPreferences& outPreferences)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    outPreferences = mData.mPreferences;
}

std::ostream& operator<<(std::ostream& stream, GCVTSettingsManager& manager)
{
    // Locking is why the manager is taken by non-const reference; the dump shows one consistent
    // state, and other callers wait until it is written.
    std::lock_guard<std::recursive_mutex> lock(manager.mLock);
    stream << " --- Begin GCVTSettingsManager --- " << std::endl;
    stream << "mConfigPath: " << manager.mConfigPath.GetString() << std::endl;
    stream << "mConfigData: " << std::endl;
    for (const auto& entry : manager.mData.mGroups)
        stream << "\t" << entry.GetKey() << " - " << entry.GetValue() << std::endl;
    stream << "mUsers: " << std::endl;
    for (const GCVASUser& user : manager.mData.mUsers)
        stream << "\t" << user << std::endl;
    stream << " --- End GCVTSettingsManager --- " << std::endl;
    return stream;
}
