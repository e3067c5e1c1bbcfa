#pragma once

// What a desktop client's subscription and file requests need: the
// subscription itself with its first push, the copy of a file, and the
// synchronisation service's constants. The files a client may fetch, only
// those some group distributes, are served by GCVTServedFile.h.

#include "server/clients/GCVTServedFile.h"

#include "server/core/GCVCActiveObject.h"
#include "server/core/GThreadPool.h"

#include <cstdint>

class GCVTConnectionTracker;
class GCVTSettingsManager;

class GBuffer;
class GOutStream;
class GPathName;
struct GCVCBoolResult;
struct GCVCFileTypeSubscription;
struct GCVCPresetFile;

// Seconds a client waits between two polls.
constexpr uint32_t kDefaultSyncIntervalSeconds = 60;

uint32_t GetDefaultSyncInterval();
// The protocol version the service speaks.
void GetSyncServiceVersion(int32_t& outMajor, int32_t& outMinor);
// Whether clients may subscribe to the file-type code.
bool IsSupportedFileType(int32_t code);

// Records the subscription of a client registered from the peer address and
// posts the push of what it lacks, as the groups of the settings give it, to
// the executor; the answer does not wait for the push. Without a tracker
// nobody is registered; without settings the recorded subscription raises
// GException before any push; without an executor the push is dropped.
void SubscribeClientToFileType(GCVTSettingsManager* settings, GCVTConnectionTracker* tracker,
                               GThreadPool<GCVCActiveObject*>* executor,
                               const GCVCFileTypeSubscription& subscription, const GBuffer& peerAddress,
                               GCVCBoolResult& result);

// Writes the bytes of a regular file to the stream; anything else (missing,
// a folder, a FIFO or a device) is 40010, without waiting for a writer.
void CopyFileToStream(const GCVCPresetFile& file, GOutStream& stream);
void CopyFileToStream(const GPathName& path, GOutStream& stream);
