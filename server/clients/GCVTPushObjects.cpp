// The two push objects share the difference, the reading of the attachments
// and the log lines of a push.

#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTPushDifference.h"
#include "server/clients/GCVTPushSender.h"
#include "server/clients/GCVTSynchronizeObject.h"
#include "server/clients/GCVTUpdateObject.h"

#include "foundation/files/GFileType.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/core/GCVToolsLayer.h"
#include "server/presets/PresetCollection.h"
#include "server/sync/SyncFileTypes.h"

namespace
{
void LogPush(const GCVTConnectionInfo& client, const GCVCUpdateData& update, int attachments)
{
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << " Sending update" << std::endl;
    GDump::gDump << "\t Target: " << client.GetCallbackEndpoint() << std::endl;
    GDump::gDump << "\t Files affected: " << update.mFiles.GetCount() << std::endl;
    GDump::gDump << "\t Attachments: " << attachments << std::endl;
    GDump::gDump << "\t Restricted: " << (update.mRestricted ? "yes" : "no") << std::endl;
}

// The contents of the push; null (logged, the clients marked for
// reconnection) when a file cannot be read any more: the clients would
// otherwise never learn of the change.
GCVTPushSender::Contents ReadOrMark(const GCVTPush& push, const GTable<GCVTConnectionInfo>& clients)
{
    auto contents = std::make_shared<GTable<GBuffer>>();
    try
    {
        push.ReadAttachments(*contents);
        return contents;
    }
    catch (...)
    {
    }
    GDump::gDump << GDump::TimeStamp << " Sending update of file type " << push.mUpdate.mFileType
                 << " failed: an attachment cannot be read" << std::endl;
    MarkForReconnection(clients);
    return nullptr;
}
} // namespace

GCVTSynchronizeObject::GCVTSynchronizeObject(const GCVCFileTypeSubscription& subscription,
                                             const GCVTConnectionInfo& client,
                                             const GTable<GCVCPresetFile>& presetFiles, bool restricted)
    : mSubscription(subscription), mClient(client), mPresetFiles(presetFiles), mRestricted(restricted)
{
}

void GCVTSynchronizeObject::Run()
{
    GCVTPush push;
    ComputePush(mSubscription.mFiles, mPresetFiles, mSubscription.mFileType, mRestricted, push);
    GTable<GCVTConnectionInfo> clients;
    clients.Append(mClient);
    GCVTPushSender::Contents contents = ReadOrMark(push, clients);
    // Sent even when empty: the client learns that it is up to date.
    if (contents)
        GCVTPushSender::Shared().Send(mClient, push.mUpdate, std::move(contents), &LogPush);
}

GCVTUpdateObject::GCVTUpdateObject(const GString& userName, int32_t fileTypeCode)
    : mUserName(userName), mFileTypeCode(fileTypeCode)
{
}

void GCVTUpdateObject::Collect(GTable<GCVCPresetFile>& outFiles, bool& outRestricted) const
{
    outFiles.RemoveAll();
    GTable<GFileType*> kinds;
    if (GFileType* kind = GFileType::FindByID(mFileTypeCode))
        kinds.Append(kind);
    CollectUserPresetFiles(mUserName, kinds, outFiles);
    GetRestricted(mUserName, GetFileTypeFolderName(mFileTypeCode), outRestricted);
}

void GCVTUpdateObject::CollectBefore()
{
    Collect(mBefore, mRestrictedBefore);
}

void GCVTUpdateObject::CollectAfter()
{
    Collect(mAfter, mRestrictedAfter);
}

void GCVTUpdateObject::Run()
{
    GCVTPush push;
    ComputePush(mBefore, mAfter, mFileTypeCode, mRestrictedAfter, push);
    if (push.mUpdate.mFiles.IsEmpty() && mRestrictedBefore == mRestrictedAfter)
        return;
    GCVTConnectionTracker* tracker = GCVToolsLayer::GetConnectionTracker();
    if (tracker == nullptr)
        return;
    // Every current connection of the user, whichever kinds it asked for.
    GTable<GCVTConnectionInfo> connections;
    tracker->GetUserConnections(mUserName, connections);
    if (connections.IsEmpty())
        return;
    GCVTPushSender::Contents contents = ReadOrMark(push, connections);
    if (!contents)
        return;
    for (const GCVTConnectionInfo& connection : connections)
        GCVTPushSender::Shared().Send(connection, push.mUpdate, contents, &LogPush);
}
