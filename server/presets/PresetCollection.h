#pragma once

// Which preset files a user receives, and whether a preset kind is
// restricted to the distributed presets for him. A user receives the files
// of every group that includes him; each group names preset folders, walked
// recursively for the files of the wanted kinds. The groups come from the
// settings manager the caller passes, the digests from the common layer's
// tracker.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "foundation/core/GHashTable.h"
#include "server/presets/GCVCPresetFile.h"
#include "server/settings/GCVTGroupInfo.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class GCVTSettingsManager;
class GException;
class GFileType;

// Results of EvaluateGroupMembership.
enum GroupMembership : int
{
    kMembershipNoAnswer = 0, // unreadable group, or a loop that misses the anchor
    kMembershipMember = 1,
    kMembershipNotMember = 2,
    kMembershipAnchorReached = 3,
};

// path: the group ids on the current evaluation path; anchor: the group an
// excluded group may lead back to (empty at the top).
int EvaluateGroupMembership(GCVTSettingsManager& settings, const GString& user, const GString& groupId,
                            GTable<GString>& path, const GString& anchor);
bool IsUserInGroup(GCVTSettingsManager& settings, const GString& user, const GString& groupId);

// Appends the files of the kinds from every folder of every group that
// includes the user, folders in ascending order of their texts. An empty or
// relative folder text raises 40068; the files found before stay.
void CollectUserPresetFiles(GCVTSettingsManager& settings, const GString& user,
                            const GTable<GFileType*>& kinds, GTable<GCVCPresetFile>& result);
// A copy of the groups by identifier, for work done outside the settings
// manager's lock.
using GCVTGroupTable = GHashTable<GString, GCVTGroupInfo>;

// Such a copy as the membership evaluation reads it.
class GCVTGroupSnapshot
{
public:
    // The groups must outlive the snapshot.
    explicit GCVTGroupSnapshot(const GCVTGroupTable& groups) : mGroups(groups) {}

    const GCVTGroupTable& GetGroups() const { return mGroups; }
    // Whether the group's included (excluded) users name the user, as
    // GCVASUser::Matches tells.
    bool Includes(const GString& groupId, const GString& user) const;
    bool Excludes(const GString& groupId, const GString& user) const;

private:
    const GCVTGroupTable& mGroups;
};

// Which user lists of the groups before and after a change name a user.
// Users with the same signature are in the same groups on both sides, so
// many users' questions cost a lookup each rather than an evaluation.
class GCVTMembershipIndex
{
public:
    GCVTMembershipIndex(const GCVTGroupTable& before, const GCVTGroupTable& after);

    // The signature as bytes; false when the user or a listed name has no
    // UTF-8 form, and then only the evaluation tells.
    bool GetSignature(const GString& user, std::string& outSignature) const;

private:
    static constexpr uint32_t kBothSides = 0;
    static constexpr uint32_t kBeforeOnly = 1u << 30;
    static constexpr uint32_t kAfterOnly = 2u << 30;

    void Add(const GCVTGroupInfo& group, uint32_t number, uint32_t sides);

    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Names to the lists that name them, open-addressed, with the names'
    // bytes kept side by side; each list code: the sides in the top bits,
    // then twice the group's number, plus one for its excluded users. Once
    // all names are in, each name's codes are one of the index's code sets,
    // so a lookup touches its slot and the name's bytes only.
    class NameTable
    {
    public:
        void Reserve(size_t names);
        void Add(std::string_view name, uint32_t code);
        // Gives each name the number of its codes (sorted, as bytes) among
        // the sets, adding the sets not known yet.
        void Finish(std::vector<std::string>& sets, std::unordered_map<std::string, uint32_t>& numbers);
        // The name's set, kNone when no list names it.
        uint32_t Find(std::string_view name) const;

    private:
        struct Slot
        {
            uint32_t mHash = 0;
            uint32_t mFirst = kNone; // into mCodes; kNone for a free slot
            uint32_t mSet = kNone;
            uint32_t mNameAt = 0; // into mNames
            uint32_t mNameLength = 0;
        };
        struct Code
        {
            uint32_t mCode;
            uint32_t mNext;
        };
        size_t SlotOf(std::string_view name, uint32_t hash) const;
        static uint32_t HashOf(std::string_view name);
        std::string_view NameOf(const Slot& slot) const
        {
            return std::string_view(mNames).substr(slot.mNameAt, slot.mNameLength);
        }

        std::vector<Slot> mSlots;
        std::vector<Code> mCodes; // until Finish
        std::string mNames;
    };

    // The name's UTF-8 bytes into the buffer, or a view of its own; false
    // when it has none.
    static bool NameBytes(const GString& name, std::string& buffer, std::string_view& outBytes);

    NameTable mByLogonName;
    NameTable mByDisplayName;
    std::vector<std::string> mSets;
    std::string mNamingEmpty;
    bool mHasOddNames = false;
};

// The groups of a change with their membership index. The user lists are
// shared between copies of the groups and never changed in place, so a
// later change whose groups hold the very same lists (in the same order)
// would index the same names the same way: it takes this index as it is,
// and a change of folders or options does not index every listed user
// again.
class GCVTIndexedGroups
{
public:
    GCVTIndexedGroups(const GCVTGroupTable& before, const GCVTGroupTable& after);
    GCVTIndexedGroups(const GCVTIndexedGroups&) = delete;
    GCVTIndexedGroups& operator=(const GCVTIndexedGroups&) = delete;

    bool Fits(const GCVTGroupTable& before, const GCVTGroupTable& after) const;
    const GCVTMembershipIndex& GetIndex() const { return mIndex; }

private:
    // Their user lists tell whether a later change fits.
    const GCVTGroupTable mBefore;
    const GCVTGroupTable mAfter;
    const GCVTMembershipIndex mIndex;
};

// The identifiers of the snapshot's groups that include the user, in table
// order.
void GetUserGroupIds(const GCVTGroupSnapshot& groups, const GString& user, GTable<GString>& result);
// As CollectUserPresetFiles, for the folders of those groups.
void CollectGroupPresetFiles(const GCVTGroupTable& groups, const GTable<GString>& memberIds,
                             const GTable<GFileType*>& kinds, GTable<GCVCPresetFile>& result);
// As GetRestricted, for those groups.
bool IsRestrictedForGroups(const GCVTGroupTable& groups, const GTable<GString>& memberIds,
                           const GBuffer& key);

// The folders of every group that includes the user, each once, in group
// order.
void CollectUserDatabaseFolders(GCVTSettingsManager& settings, const GString& user,
                                GTable<GPathName>& result);
// Appends the regular files of the kinds below the folder (or the folder
// itself when it names a file) that lie inside it with links resolved. A
// relative path already in the result is not taken again.
void CollectPresetFilesInFolder(const GPathName& folder, const GTable<GFileType*>& kinds,
                                GTable<GCVCPresetFile>& result);

// Restricted when at least one group includes the user and every such group
// lists the key (exact bytes) among its restricted preset types.
void GetRestricted(GCVTSettingsManager& settings, const GString& user, const GBuffer& key, bool& restricted);
bool IsPresetTypeRestrictedInGroup(GCVTSettingsManager& settings, const GBuffer& key, const GString& groupId);
// By the code's folder name; a failure counts as not restricted.
bool GetRestrictedForFileType(GCVTSettingsManager& settings, const GString& user, int fileTypeCode);

// One time-stamped line with the exception's message in the dump stream.
void LogException(const GException& exception);
