#pragma once

// Which preset files a user receives, and whether a preset kind is
// restricted to the distributed presets for him. A user receives the files
// of every group that includes him; each group names preset folders, walked
// recursively for the files of the wanted kinds. The groups come from the
// tools layer's settings manager, the digests from the common layer's
// tracker.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "server/presets/GCVCPresetFile.h"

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
int EvaluateGroupMembership(const GString& user, const GString& groupId, GTable<GString>& path,
                            const GString& anchor);
bool IsUserInGroup(const GString& user, const GString& groupId);

// Appends the files of the kinds from every folder of every group that
// includes the user, folders in ascending order of their texts. An empty or
// relative folder text raises 40068; the files found before stay.
void CollectUserPresetFiles(const GString& user, const GTable<GFileType*>& kinds,
                            GTable<GCVCPresetFile>& result);
// The folders of every group that includes the user, each once, in group
// order.
void CollectUserDatabaseFolders(const GString& user, GTable<GPathName>& result);
// Appends the regular files of the kinds below the folder (or the folder
// itself when it names a file) that lie inside it with links resolved. A
// relative path already in the result is not taken again.
void CollectPresetFilesInFolder(const GPathName& folder, const GTable<GFileType*>& kinds,
                                GTable<GCVCPresetFile>& result);

// Restricted when at least one group includes the user and every such group
// lists the key (exact bytes) among its restricted preset types.
void GetRestricted(const GString& user, const GBuffer& key, bool& restricted);
bool IsPresetTypeRestrictedInGroup(const GBuffer& key, const GString& groupId);
// By the code's folder name; a failure counts as not restricted.
bool GetRestrictedForFileType(const GString& user, int fileTypeCode);

// One time-stamped line with the exception's message in the dump stream.
void LogException(const GException& exception);
