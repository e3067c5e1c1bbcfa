/*
 * Lets tests run the synchronisation service without real handlers. Arguments are stored first,
 * then Answer or Record from RecordedCalls logs the name and applies the shared failure switches
 * mThrow and mStatus. Set the canned values before serving and read the recorded ones afterwards;
 * a later call overwrites the argument fields it shares with an earlier one.
 */
#pragma once

// A stand-in for the server's synchronisation handlers: every operation
// records its name and arguments and fills its answer from the canned values
// below.

#include "server/protocol/synchronize/QCSynchronizeService.h"

#include "server/protocol/tests/support/RecordedCalls.h"

#include <string>
#include <vector>

class RecordingSyncService : public GCVCServiceSoap::QCSynchronizeService, public RecordedCalls
{
public:
    RecordingSyncService() = default;
    RecordingSyncService(const RecordingSyncService&) = default;

    // Allocated with new and owned by the caller. The copy keeps its own log from then on.
    GCVCServiceSoap::QCSynchronizeGeneratedService* copy() override
    {
        return new RecordingSyncService(*this);
    }

    // What the operations saw.
    std::vector<std::string> mTexts;
    std::vector<GCVCServiceSoap::FileType> mFileTypes;
    GCVCServiceSoap::FileInfo mFileInfoArgument;
    // Written by RegisterClient, UnregisterClient and CheckStatus, so only the last of these calls
    // is visible.
    GCVCServiceSoap::ClientInfo mClientArgument;
    // The client inside a subscription stays in here; SubscribeToFileType does not touch
    // mClientArgument.
    GCVCServiceSoap::FileTypeSubscription mSubscriptionArgument;

    // What they answer; Ping and CheckStatus leave their result alone unless
    // told.
    GCVCServiceSoap::FileInfoRV mFileInfo;
    GCVCServiceSoap::UIntRV mInterval;
    GCVCServiceSoap::StringRV mString;
    GCVCServiceSoap::BoolRV mBool;
    GCVCServiceSoap::VersionRV mVersion;
    GCVCServiceSoap::BoolReturnValue mBoolReturn;
    // When false, Ping hands back whatever value its output held on entry, and mPong is ignored.
    bool mSetPong = true;
    GCVCServiceSoap::ControlEnum mPong = GCVCServiceSoap::eControl_Pong;
    // Copied to the output by every CheckStatus call that does not throw.
    GCVCServiceSoap::CheckStatusEnum mCheckStatus = GCVCServiceSoap::eCheckStatus_DoReconnect;

    int GetListOfFilesToSync(const std::string& user, std::vector<GCVCServiceSoap::FileType> types,
                             GCVCServiceSoap::FileInfoRV& out) override
    {
        // Assigns the whole vector instead of appending, so after a Translate call that left two
        // texts, only the user remains.
        mTexts = {user};
        mFileTypes = types;
        return Answer("GetListOfFilesToSync", mFileInfo, out);
    }
    int GetPreferredSyncInterval(GCVCServiceSoap::UIntRV& out) override
    {
        return Answer("GetPreferredSyncInterval", mInterval, out);
    }
    int SyncFile(const GCVCServiceSoap::FileInfo& file, GCVCServiceSoap::StringRV& out) override
    {
        mFileInfoArgument = file;
        return Answer("SyncFile", mString, out);
    }
    int GetRestricted(const std::string& user, const std::string& preset,
                      GCVCServiceSoap::BoolRV& out) override
    {
        // The position tells the texts apart: index 0 is the user, index 1 the preset.
        mTexts = {user, preset};
        return Answer("GetRestricted", mBool, out);
    }
    int GetVersion(GCVCServiceSoap::VersionRV& out) override { return Answer("GetVersion", mVersion, out); }
    int Translate(const std::string& id, const std::string& language, GCVCServiceSoap::StringRV& out) override
    {
        mTexts = {id, language};
        return Answer("Translate", mString, out);
    }
    int Ping(GCVCServiceSoap::ControlEnum& out) override
    {
        // Answer always assigns its output, so the entry value is copied and passed as the canned
        // one. Writing it back changes nothing, while the call is still logged and can still fail.
        GCVCServiceSoap::ControlEnum untouched = out;
        return Answer("Ping", mSetPong ? mPong : untouched, out);
    }
    int RegisterClient(const GCVCServiceSoap::ClientInfo& client,
                       GCVCServiceSoap::BoolReturnValue& out) override
    {
        mClientArgument = client;
        return Answer("RegisterClient", mBoolReturn, out);
    }
    int UnregisterClient(const GCVCServiceSoap::ClientInfo& client, GCVCServiceSoap::NoReturnValue&) override
    {
        mClientArgument = client;
        // The result type is left unfilled, so Record is used directly, without a canned value.
        return Record("UnregisterClient");
    }
    int SubscribeToFileType(const GCVCServiceSoap::FileTypeSubscription& subscription,
                            GCVCServiceSoap::BoolReturnValue& out) override
    {
        mSubscriptionArgument = subscription;
        return Answer("SubscribeToFileType", mBoolReturn, out);
    }
    int CheckStatus(const GCVCServiceSoap::ClientInfo& client, GCVCServiceSoap::CheckStatusEnum& out) override
    {
        mClientArgument = client;
        return Answer("CheckStatus", mCheckStatus, out);
    }
};
