#include "server/watcher/GCVTFileChangedObject.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTServedFile.h"
#include "server/clients/PeerLogText.h"
#include "server/core/GCVToolsLayer.h"
#include "server/sync/GCVCUpdateData.h"
#include "server/sync/SyncFileTypes.h"
#include "server/watcher/GCVTPushPlanning.h"

#include <mutex>

GCVTFileChangedObject::GCVTFileChangedObject(const GString& user, Deliver deliver)
    : mUser(user), mDeliver(std::move(deliver))
{
}

GCVTFileChangedObject::~GCVTFileChangedObject() = default;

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
        if (update.mFiles.empty())
            continue;
        // One unreadable file keeps back its kind's update only.
        std::vector<GBuffer> contents;
        if (!ReadAttachments(update, contents))
            continue;
        if (mDeliver)
            mDeliver(mUser, update, contents);
    }
}

void GCVTFileChangedObject::SendToSubscribedClients(const GString& user, const GCVCFileTypeUpdate& update,
                                                    const std::vector<GBuffer>& contents)
{
    GCVTConnectionTracker* tracker = GCVToolsLayer::GetConnectionTracker();
    if (tracker == nullptr)
        return;
    GTable<GCVTConnectionInfo> connections;
    tracker->GetUserConnections(user, connections);
    if (connections.IsEmpty())
        return;

    GCVCUpdateData data;
    data.mFileType = update.mFileType;
    data.mRestricted = update.mRestricted;
    for (const GCVCFileTypeUpdate::File& file : update.mFiles)
        data.mFiles.Append(GCVCFileUpdateInfo{file.mPath, file.mDelete, file.mAttachmentIndex});
    GTable<GBuffer> attachments;
    for (const GBuffer& content : contents)
        attachments.Append(content);

    for (const GCVTConnectionInfo& connection : connections)
    {
        if (connection.mSubscriptions.Find(update.mFileType) < 0)
            continue;
        {
            std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
            GDump::gDump << GDump::TimeStamp << " Sending update for changed files" << std::endl;
            GDump::gDump << "\t Target: " << PeerLogText(connection.mURL) << ":" << connection.mPort
                         << std::endl;
            GDump::gDump << "\t File type: " << GetFileTypeFolderName(update.mFileType) << std::endl;
            GDump::gDump << "\t Files affected: " << data.mFiles.GetCount() << std::endl;
            GDump::gDump << "\t Attachments: " << attachments.GetCount() << std::endl;
            GDump::gDump << "\t Restricted: " << (update.mRestricted ? "yes" : "no") << std::endl;
        }
        // A client that refuses is marked by the tracker; the others still
        // get theirs.
        tracker->SendUpdate(connection, data, attachments, update.mFileType);
    }
}
