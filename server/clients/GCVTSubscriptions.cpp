/*
 * Answers a client's request to follow one kind of preset, and copies files into a stream for
 * callers that have already chosen the path. A subscription is taken only for a client the tracker
 * already holds as registered, so registration has to come first. Refusals go back as a translated
 * error in the result, while a missing settings manager raises an exception. Once the subscription
 * is recorded, the user's files of that kind are gathered and handed to the executor as one
 * object, so the answer does not wait for the client to be brought up to date.
 */
#include "server/clients/GCVTSubscriptions.h"

#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFile.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileType.h"
#include "foundation/io/StreamUtilities.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTSynchronizeObject.h"
#include "server/core/GLngException.h"
#include "server/presets/GCVCPresetFile.h"
#include "server/presets/PresetCollection.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/GCVCBoolResult.h"
#include "server/sync/GCVCFileTypeSubscription.h"
#include "server/sync/SyncFileTypes.h"
#include "server/sync/SyncMessages.h"

#include <memory>
#include <typeinfo>

namespace
{
constexpr int32_t kServiceMajorVersion = 1;
constexpr int32_t kServiceMinorVersion = 2;
// Has to match the highest bit in the mask below and stay under 64; a higher code added to the
// mask alone would still be refused.
constexpr int32_t kHighestSubscribableCode = 42;

// One bit per subscribable code: 2, 5, 29 to 35, 41 and 42.
constexpr uint64_t Bit(int code)
{
    // The one is 64 bits wide because codes 41 and 42 would overflow a shifted 32-bit int.
    return uint64_t{1} << code;
}
constexpr uint64_t kSubscribableCodes =
    Bit(2) | Bit(5) | Bit(29) | Bit(30) | Bit(31) | Bit(32) | Bit(33) | Bit(34) | Bit(35) | Bit(41) | Bit(42);
} // namespace

uint32_t GetDefaultSyncInterval()
{
    return kDefaultSyncIntervalSeconds;
}

void GetSyncServiceVersion(int32_t& outMajor, int32_t& outMinor)
{
    outMajor = kServiceMajorVersion;
    outMinor = kServiceMinorVersion;
}

bool IsSupportedFileType(int32_t code)
{
    // The range is tested first, since shifting by a negative count or by 64 and more is
    // undefined. Code 43 fails the range; 36 passes it but has no bit set, so it is refused too.
    return code >= 0 && code <= kHighestSubscribableCode && (kSubscribableCodes & Bit(code)) != 0;
}

void CopyFileToStream(const GPathName& path, GOutStream& stream)
{
    GExceptionContextScope scope(path);
    // A missing path and one that is no plain file end in the same error, so the caller cannot
    // tell them apart.
    if (!GFileSystem::FileExists(path))
        throw GSimpleException(GMessageID::kNotFound);
    auto file = std::make_shared<GFile>(path, false);
    // A FIFO would block the worker until some writer came along.
    file->SetRegularFilesOnly(true);
    try
    {
        file->Open(GFile::kRead);
    }
    catch (const GCustomException& error)
    {
        // The refusal of an item that is no plain file; system errors are a
        // kind of their own and pass.
        if (typeid(error) == typeid(GCustomException))
            throw GSimpleException(GMessageID::kNotFound);
        throw;
    }
    GFileInStream in(file);
    CopyStream(in, stream);
}

namespace
{
// Who and where the client is comes from the key the tracker was asked about; the subscription
// adds only versions and additional info.
GCVTConnectionInfo ClientRecord(const GCVCFileTypeSubscription& subscription, const GCVTClientKey& key)
{
    GCVTConnectionInfo client;
    client.mUserName = key.mUserName;
    client.mURL = key.mURL;
    client.mPort = key.mPort;
    client.mPeerAddress = key.mPeerAddress;
    client.mMajorVersion = subscription.mClient.mMajorVersion;
    client.mMinorVersion = subscription.mClient.mMinorVersion;
    client.mAdditionalClientInfo = subscription.mClient.mAdditionalClientInfo;
    return client;
}
} // namespace

void SubscribeClientToFileType(GCVTSettingsManager* settings, GCVTConnectionTracker* tracker,
                               GThreadPool<GCVCActiveObject*>* executor,
                               const GCVCFileTypeSubscription& subscription, const GBuffer& peerAddress,
                               GCVCBoolResult& result)
{
    result = GCVCBoolResult();
    const GCVTClientKey key = MakeClientKey(subscription.mClient, peerAddress);
    const int32_t code = subscription.mFileType;
    // A null tracker takes this branch too, so the code past the error return may use it
    // unchecked.
    if (tracker == nullptr || !tracker->IsRegistered(key))
    {
        result.mError = GLngString(kMsgServiceNotAccessible);
    }
    else if (!IsSupportedFileType(code))
    {
        result.mError = GLngString(kMsgPresetTypeNotSupported);
        if (GFileType* kind = GFileType::FindByID(code))
            result.mError.AddArgument(GString(kind->GetName()));
        else
            result.mError.AddStringIDArgument(kMsgUnknownPresetType);
    }
    if (!result.mError.IsEmpty())
    {
        TranslateError(result, subscription.mClient.mLanguageCode);
        return;
    }
    // Recorded before the files are collected, so a change made after the collection already finds
    // the subscription.
    tracker->AddSubscription(key, code);

    GTable<GFileType*> kinds;
    // A supported code without a registered file type leaves the table empty.
    if (GFileType* kind = GFileType::FindByID(code))
        kinds.Append(kind);
    if (settings == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    GTable<GCVCPresetFile> presetFiles;
    CollectUserPresetFiles(*settings, subscription.mClient.mUserName, kinds, presetFiles);
    bool restricted = false;
    try
    {
        GetRestricted(*settings, subscription.mClient.mUserName, GetFileTypeFolderName(code), restricted);
    }
    catch (const GException&)
    {
        // An unreadable group restricts nothing.
        restricted = false;
    }
    auto object = std::make_unique<GCVTSynchronizeObject>(subscription, ClientRecord(subscription, key),
                                                          presetFiles, restricted, *tracker);
    if (executor != nullptr)
        executor->Post(std::move(object));
    else
        GDump::gDump << " GCVTSubscriptions - push posted without an executor, dropped" << std::endl;
    // True means the subscription was recorded, not that the client has received the files.
    result.mValue = true;
}

void CopyFileToStream(const GCVCPresetFile& file, GOutStream& stream)
{
    CopyFileToStream(file.mPath, stream);
}
