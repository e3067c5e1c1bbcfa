#pragma once

// The synchronisation message table. Desktop clients ask for any of these
// through the Translate operation, so the numbers never change.
enum SyncMessageID : int
{
    kMsgUnknownServerAddress = 15000003,
    kMsgServiceNotAccessible = 15000004,
    kMsgServiceNotAccessibleError = 15000005,
    kMsgServiceNotAccessibleFetch = 15000006,
    kMsgConnectionErrorTitle = 15000007,
    kMsgConnectionLost = 15000008,
    kMsgReconnectFailed = 15000009,
    kMsgSynchronizationErrorTitle = 15000010,
    kMsgUpdateFailed = 15000011,
    kMsgVersionNotSupported = 15000012,
    kMsgClientNotReachable = 15000013,
    kMsgPresetTypeNotSupported = 15000014,
    kMsgUnknownPresetType = 15000015,
    kMsgPresetTypeRegistrationFailed = 15000016,
};

// Adds the table to the built-in English strings.
void RegisterSyncMessages();
