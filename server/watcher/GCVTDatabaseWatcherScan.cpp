// The push planning of the database watcher: from a pass's change table to
// one changed-file object per user with connected, subscribed clients.

#include "server/watcher/GCVTDatabaseWatcher.h"

#include "foundation/errors/GException.h"
#include "foundation/files/GFileType.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/presets/PresetCollection.h"
#include "server/sync/SyncFileTypes.h"
#include "server/watcher/GCVTFileChangedObject.h"
#include "server/watcher/GCVTPushPlanning.h"

#include <memory>

namespace
{
// What the planning needs to know of the user now; false when he has no
// connected client.
bool CollectUserInput(GCVTSettingsManager& settings, GCVTConnectionTracker& tracker,
                      const GCVTSubscribedUser& user, GCVTUserPushInput& input)
{
    // A user without a connection costs nothing more: this returns before any group folder or
    // preset file is collected.
    GTable<GCVTConnectionInfo> connections;
    tracker.GetUserConnections(user.mUserName, connections);
    if (connections.IsEmpty())
        return false;

    GTable<GPathName> folders;
    CollectUserDatabaseFolders(settings, user.mUserName, folders);
    for (const GPathName& folder : folders)
        input.mFolders.push_back(folder);

    // A subscribed code that GFileType does not know stays in the subscribed types, so it still
    // gets its entry and its restriction, but it adds no kind to the file collection below.
    GTable<GFileType*> kinds;
    for (int32_t code : user.mCodes)
    {
        input.mSubscribedTypes.push_back(code);
        if (GFileType* kind = GFileType::FindByID(code))
            kinds.Append(kind);
    }
    // The function holds its own copy of the name but only a reference to the settings, so the
    // input must not outlive them.
    const GString userName = user.mUserName;
    input.mRestricted = [&settings, userName](int32_t code)
    {
        bool restricted = false;
        GetRestricted(settings, userName, GetFileTypeFolderName(code), restricted);
        return restricted;
    };

    // An entry without a file type is dropped, since there is no ID to plan it under.
    GTable<GCVCPresetFile> files;
    CollectUserPresetFiles(settings, user.mUserName, kinds, files);
    for (const GCVCPresetFile& file : files)
    {
        if (file.mFileType != nullptr)
            input.mPresetFiles.push_back({file.mFileType->GetID(), file.mPath, file.mRelativePath});
    }
    return true;
}
} // namespace

void GCVTDatabaseWatcher::ScanDatabases(GCVTDatabaseWatcher& watcher, const GCVTChangeTable& changes,
                                        GCVTSettingsManager& settings, GCVTConnectionTracker& tracker,
                                        GThreadPool<GCVCActiveObject*>& executor)
{
    if (changes.empty())
        return;
    GTable<GCVTSubscribedUser> users;
    tracker.GetSubscribedUsers(users);
    for (const GCVTSubscribedUser& user : users)
    {
        // Asked again before the post below, so a stop seen while one user is planned posts
        // nothing for him.
        if (watcher.IsStopRequested())
            return;
        // One user's failure (a group's folder gone bad) keeps nobody else
        // from his push.
        try
        {
            GCVTUserPushInput input;
            if (!CollectUserInput(settings, tracker, user, input))
                continue;
            // The tracker goes in twice: the delivery looks up the user's connections in it, and
            // Run marks them in it when an attachment cannot be read. It must outlive the posted
            // object.
            auto object = std::make_unique<GCVTFileChangedObject>(
                user.mUserName, GCVTFileChangedObject::SendToSubscribedClients(tracker), &tracker);
            // The plan has an entry for each subscribed kind even when nothing changed there, so a
            // filled map proves nothing; HasUpdates looks for an entry with files.
            object->SetUpdates(PlanUserPush(changes, input));
            if (object->HasUpdates() && !watcher.IsStopRequested())
                executor.Post(std::move(object));
        }
        catch (const GException& exception)
        {
            LogException(exception);
        }
        catch (...)
        {
            GDump::gDump << GDump::TimeStamp << " GCVTDatabaseWatcher - push planning failed for "
                         << user.mUserName << std::endl;
        }
    }
}
