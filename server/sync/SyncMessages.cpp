/*
 * Holds the English texts of the synchronisation messages and hands them to the string manager
 * under their numbers. GCVCCommonLayer::Init calls RegisterSyncMessages on its first start, after
 * the framework is initialised, and treats an exception from it as a failed start.
 */
#include "server/sync/SyncMessages.h"

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/prefs/GStringManager.h"

namespace
{
// %1, %2 and %3 stand for values put in later, so a text must keep the markers its users fill:
// kMsgUpdateFailed has three, kMsgConnectionLost one. Adjacent literals are joined without a
// space, so each piece that breaks between words carries its own at the end.
const GStringTableEntry kSyncMessages[] = {
    {kMsgUnknownServerAddress, "Unknown or invalid server IP address: %1."},
    {kMsgServiceNotAccessible,
     "Quarlex Corvane Service is not accessible.\nPlease check your network connection or "
     "contact the administrator.\n\nA connection error has occurred."},
    {kMsgServiceNotAccessibleError,
     "Quarlex Corvane Service is not accessible.\nPlease check your network "
     "connection or contact the administrator.\n\nA connection error has occurred: %1."},
    {kMsgServiceNotAccessibleFetch,
     "Quarlex Corvane Service is not accessible.\nPlease check your network connection or contact the "
     "administrator.\n\nAn error occurred while fetching remote data."},
    {kMsgConnectionErrorTitle, "Quarlex Corvane Connection Error"},
    {kMsgConnectionLost,
     "%1 lost the connection with Quarlex Corvane Service. Do you want to attempt to reconnect?"},
    {kMsgReconnectFailed,
     "%1 failed to reconnect with Quarlex Corvane. Please check your network connection or "
     "contact the administrator."},
    {kMsgSynchronizationErrorTitle, "Quarlex Corvane Synchronization Error"},
    {kMsgUpdateFailed, "%1 failed to update \"%2\" while synchronizing with Quarlex Corvane.\n(Error: %3)"},
    {kMsgVersionNotSupported, "This version of Quarlex Corvane Server does not support %1."},
    {kMsgClientNotReachable,
     "Quarlex Corvane cannot reach %1. Please check your network connection or contact the administrator."},
    {kMsgPresetTypeNotSupported,
     "Quarlex Corvane does not support presets of type \"%1\". No presets of this type will be distributed."},
    {kMsgUnknownPresetType, "Unknown Preset Type"},
    {kMsgPresetTypeRegistrationFailed, "Failed to register Preset Type %1:\n"},
};
} // namespace

void RegisterSyncMessages()
{
    // The count comes from the array itself, so a new row is registered without a change here. A
    // new number in SyncMessageID needs its own row above, or it is not registered.
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kSyncMessages,
                                      static_cast<int>(sizeof(kSyncMessages) / sizeof(kSyncMessages[0])),
                                      false);
}
