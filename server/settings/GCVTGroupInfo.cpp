/*
 * Stores one group's record and prints it for the dump log. Each user list is held by a shared
 * pointer to a constant table: a setter builds a new table, and copying the record copies just the
 * pointer. An empty list points to one common empty table, so the getters can dereference without
 * a null test.
 */
#include "server/settings/GCVTGroupInfo.h"

#include "foundation/system/GDumpInserters.h"

GCVTGroupInfo::GCVTGroupInfo(const GString& name) : mGroupName(name) {}

// Declaring the copy operations suppresses the implicit moves, so a record that is moved from is
// only copied and its user pointers stay non-null.
GCVTGroupInfo::GCVTGroupInfo(const GCVTGroupInfo& other) = default;

GCVTGroupInfo& GCVTGroupInfo::operator=(const GCVTGroupInfo& other)
{
    if (this != &other)
    {
        // A new member must be added to this list by hand; the defaulted copy constructor picks it
        // up by itself.
        mGroupId = other.mGroupId;
        mGroupName = other.mGroupName;
        mIncludeOption = other.mIncludeOption;
        mIncludeUsers = other.mIncludeUsers;
        mIncludeGroups = other.mIncludeGroups;
        mExcludeUsers = other.mExcludeUsers;
        mExcludeGroups = other.mExcludeGroups;
        mDatabasePaths = other.mDatabasePaths;
        mRestrictedPresetTypes = other.mRestrictedPresetTypes;
    }
    return *this;
}

GCVTGroupInfo::~GCVTGroupInfo() = default;

GCVTGroupInfo::Users GCVTGroupInfo::Share(const GTable<GCVASUser>& users)
{
    // Two records without users therefore pass SharesUserLists even when neither was copied from
    // the other.
    if (users.IsEmpty())
        return NoUsers();
    return std::make_shared<const GTable<GCVASUser>>(users);
}

GCVTGroupInfo::Users GCVTGroupInfo::NoUsers()
{
    // Built on first use, so it is ready for any record, however early that is made.
    static const Users none = std::make_shared<const GTable<GCVASUser>>();
    return none;
}

namespace
{
template <class T> void WriteList(std::ostream& stream, const char* name, const GTable<T>& entries)
{
    stream << " \t" << name << ": \n";
    for (const T& entry : entries)
        stream << '\t' << entry << '\n';
}
} // namespace

std::ostream& operator<<(std::ostream& stream, const GCVTGroupInfo& group)
{
    stream << " --- Begin GCVTGroupInfo --- \n";
    stream << " \tmGroupId: " << group.GetGroupId() << '\n';
    stream << " \tmGroupName: " << group.GetGroupName() << '\n';
    stream << " \tmIncludeOption: " << group.GetIncludeOption() << '\n';
    WriteList(stream, "mIncludeUsers", group.GetIncludeUsers());
    WriteList(stream, "mIncludeGroups", group.GetIncludeGroups());
    WriteList(stream, "mExcludeUsers", group.GetExcludeUsers());
    WriteList(stream, "mExcludeGroups", group.GetExcludeGroups());
    WriteList(stream, "mDatabasePaths", group.GetDatabasePaths());
    WriteList(stream, "mRestrictedPresetTypes", group.GetRestrictedPresetTypes());
    stream << " --- End GCVTGroupInfo --- \n";
    return stream;
}
