/*
 * Carries one user's planned updates to his clients. Run takes the kinds in turn, reads the
 * contents of their attachments into memory and gives both to the delivery function; a kind that
 * cannot be read in full is not delivered, and the subscribed connections are marked for
 * reconnection instead. Connections are looked up in the tracker at the moment of sending or
 * marking, not when the object is made. The updates must be set before the object runs.
 */
#include "server/watcher/GCVTFileChangedObject.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTPushSender.h"
#include "server/clients/GCVTServedFile.h"
#include "server/net/PeerLogText.h"
#include "server/sync/GCVCUpdateData.h"
#include "server/sync/SyncFileTypes.h"
#include "server/watcher/GCVTPushPlanning.h"

#include <mutex>

GCVTFileChangedObject::GCVTFileChangedObject(const GString& user, Deliver deliver,
                                             GCVTConnectionTracker* tracker)
    : mUser(user), mDeliver(std::move(deliver)), mTracker(tracker)
{
}

GCVTFileChangedObject::~GCVTFileChangedObject() = default;

// Keeps the entry's own mFileType equal to its key, because the sending reads the type from the
// entry alone.
GCVCFileTypeUpdate& GCVTFileChangedObject::GetFileTypeUpdate(int32_t fileType)
{
    GCVCFileTypeUpdate& entry = mUpdates[fileType];
    entry.mFileType = fileType;
    return entry;
}

bool GCVTFileChangedObject::HasUpdates() const
{
    return HasFiles(mUpdates);
}

// All or nothing: the contents keep the order of the attachments, so a file's mAttachmentIndex is
// also its place in outContents. A failure midway clears what was read, so that no shortened list
// is left whose indices point past its end.
bool GCVTFileChangedObject::ReadAttachments(const GCVCFileTypeUpdate& update,
                                            std::vector<GBuffer>& outContents)
{
    outContents.clear();
    for (const GCVCFileTypeUpdate::Attachment& attachment : update.mAttachments)
    {
        try
        {
            // Opened beneath its preset folder and bounded like every served
            // file: a push is held in memory.
            GBuffer content;
            ReadCollectedPresetFile(attachment.mPath, attachment.mRelativePath, content);
            outContents.push_back(std::move(content));
        }
        catch (...)
        {
            GDump::gDump << GDump::TimeStamp << " GCVTFileChangedObject - cannot read "
                         << attachment.mPath.GetString() << ", update of file type " << update.mFileType
                         << " not sent" << std::endl;
            outContents.clear();
            return false;
        }
    }
    return true;
}

void GCVTFileChangedObject::Run()
{
    for (const auto& [type, update] : mUpdates)
    {
        // The planning leaves entries without files for kinds that did not change; they are passed
        // over without a read or a send.
        if (update.mFiles.empty())
            continue;
        // One unreadable file keeps back its kind's update only.
        std::vector<GBuffer> contents;
        if (!ReadAttachments(update, contents))
        {
            // The watcher already holds the new digest: without a mark the
            // clients would never learn of the change.
            if (mTracker != nullptr)
                MarkSubscribedClients(*mTracker, mUser, type);
            continue;
        }
        if (mDeliver)
            mDeliver(mUser, update, contents);
    }
}

namespace
{
void SendToSubscribedClientsOf(GCVTConnectionTracker& tracker, const GString& user,
                               const GCVCFileTypeUpdate& update, const std::vector<GBuffer>& contents)
{
    GTable<GCVTConnectionInfo> connections;
    tracker.GetUserConnections(user, connections);
    if (connections.IsEmpty())
        return;

    GCVCUpdateData data;
    data.mFileType = update.mFileType;
    data.mRestricted = update.mRestricted;
    for (const GCVCFileTypeUpdate::File& file : update.mFiles)
        data.mFiles.Append(GCVCFileUpdateInfo{file.mPath, file.mDelete, file.mAttachmentIndex});
    // Every send below shares this one table, so the contents are not copied again for each
    // connection.
    auto attachments = std::make_shared<GTable<GBuffer>>();
    for (const GBuffer& content : contents)
        attachments->Append(content);

    const GBuffer folderName = GetFileTypeFolderName(update.mFileType);
    // The dump's mutex is held over the whole block so that its lines stay together when other
    // threads log under the same mutex.
    const auto log =
        [folderName](const GCVTConnectionInfo& connection, const GCVCUpdateData& sent, int attachmentCount)
    {
        std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
        GDump::gDump << GDump::TimeStamp << " Sending update for changed files" << std::endl;
        GDump::gDump << "\t Target: " << PeerLogText(connection.mURL) << ":" << connection.mPort << std::endl;
        GDump::gDump << "\t File type: " << folderName << std::endl;
        GDump::gDump << "\t Files affected: " << sent.mFiles.GetCount() << std::endl;
        GDump::gDump << "\t Attachments: " << attachmentCount << std::endl;
        GDump::gDump << "\t Restricted: " << (sent.mRestricted ? "yes" : "no") << std::endl;
    };
    // Each connection on its own: a client that refuses is marked by the
    // tracker, one that hangs delays only itself.
    for (const GCVTConnectionInfo& connection : connections)
        if (connection.mSubscriptions.Find(update.mFileType) >= 0)
            GCVTPushSender::Shared().Send(connection, data, attachments, log);
}

} // namespace

GCVTFileChangedObject::Deliver GCVTFileChangedObject::SendToSubscribedClients(GCVTConnectionTracker& tracker)
{
    // Only a reference to the tracker is kept, so it must outlive every copy of the returned
    // function.
    return [&tracker](const GString& user, const GCVCFileTypeUpdate& update,
                      const std::vector<GBuffer>& contents)
    { SendToSubscribedClientsOf(tracker, user, update, contents); };
}

void GCVTFileChangedObject::MarkSubscribedClients(GCVTConnectionTracker& tracker, const GString& user,
                                                  int32_t fileType)
{
    GTable<GCVTConnectionInfo> connections;
    tracker.GetUserConnections(user, connections);
    // Goes from the end so that a removal does not shift the entries still to be checked. Only
    // connections subscribed to the kind are left for the marking.
    for (int i = connections.GetCount() - 1; i >= 0; --i)
        if (connections[i].mSubscriptions.Find(fileType) < 0)
            connections.Remove(i);
    MarkForReconnection(tracker, connections);
}
