// The two push objects share the difference, the reading of the attachments
// and the log lines of a push.

#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTPushDifference.h"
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
void LogPush(const GCVTConnectionInfo& client, const GCVTPush& push, int attachments)
{
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << " Sending update" << std::endl;
    GDump::gDump << "\t Target: " << client.GetCallbackEndpoint() << std::endl;
    GDump::gDump << "\t Files affected: " << push.mUpdate.mFiles.GetCount() << std::endl;
    GDump::gDump << "\t Attachments: " << attachments << std::endl;
    GDump::gDump << "\t Restricted: " << (push.mUpdate.mRestricted ? "yes" : "no") << std::endl;
}

void Send(const GCVTConnectionInfo& client, const GCVTPush& push, const GTable<GBuffer>& contents)
{
    GCVTConnectionTracker* tracker = GCVToolsLayer::GetConnectionTracker();
    if (tracker == nullptr)
        return;
    LogPush(client, push, contents.GetCount());
    tracker->SendUpdate(client, push.mUpdate, contents, push.mUpdate.mFileType);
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
    GTable<GBuffer> contents;
    push.ReadAttachments(contents);
    // Sent even when empty: the client learns that it is up to date.
    Send(mClient, push, contents);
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
    GTable<GCVTConnectionInfo> connections;
    tracker->GetUserConnections(mUserName, connections);
    // Only the connections that asked for this kind of file.
    for (int i = connections.GetCount() - 1; i >= 0; --i)
        if (connections[i].mSubscriptions.Find(mFileTypeCode) < 0)
            connections.Remove(i);
    if (connections.IsEmpty())
        return;
    GTable<GBuffer> contents;
    push.ReadAttachments(contents);
    for (const GCVTConnectionInfo& connection : connections)
        Send(connection, push, contents);
}
