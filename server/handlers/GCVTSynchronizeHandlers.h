#pragma once

// The synchronisation service's operations: each logs its call, turns the
// request into the server's records, asks the connection tracker or the
// preset and subscription functions, and fills the answer. Nothing leaves an
// operation: an answer with error fields carries the failure there, the
// others (Ping, UnregisterClient, CheckStatus) become a server fault. Calls
// back to a client go only to the address its request came from. The
// handlers keep no state but their services, so a copy per connection costs
// nothing.

#include "foundation/core/GBuffer.h"
#include "server/handlers/HandlerServices.h"
#include "server/protocol/synchronize/QCSynchronizeService.h"

class GCVTConnectionTracker;
class GCVTSettingsManager;

class GCVTSynchronizeHandlers : public GCVCServiceSoap::QCSynchronizeService
{
public:
    explicit GCVTSynchronizeHandlers(SynchronizeServices services);
    GCVTSynchronizeHandlers(const GCVTSynchronizeHandlers& other) = default;

    QCSynchronizeService* copy() override;

    int GetListOfFilesToSync(const std::string& inUserName,
                             std::vector<GCVCServiceSoap::FileType> inFileTypes,
                             GCVCServiceSoap::FileInfoRV& outFileInfo) override;
    int GetPreferredSyncInterval(GCVCServiceSoap::UIntRV& outInterval) override;
    int SyncFile(const GCVCServiceSoap::FileInfo& inFileInfo, GCVCServiceSoap::StringRV& outContent) override;
    int GetRestricted(const std::string& inUserName, const std::string& inPresetType,
                      GCVCServiceSoap::BoolRV& outRestricted) override;
    int GetVersion(GCVCServiceSoap::VersionRV& outVersion) override;
    int Translate(const std::string& inStringID, const std::string& inLanguageID,
                  GCVCServiceSoap::StringRV& outText) override;
    int Ping(enum GCVCServiceSoap::ControlEnumValue& outPong) override;
    int RegisterClient(const GCVCServiceSoap::ClientInfo& inInfo,
                       GCVCServiceSoap::BoolReturnValue& outResult) override;
    int UnregisterClient(const GCVCServiceSoap::ClientInfo& inInfo, int& outResult) override;
    int SubscribeToFileType(const GCVCServiceSoap::FileTypeSubscription& inInfo,
                            GCVCServiceSoap::BoolReturnValue& outResult) override;
    int CheckStatus(const GCVCServiceSoap::ClientInfo& inInfo,
                    enum GCVCServiceSoap::CheckStatusEnumValue& outResult) override;

private:
    // The numeric address the request came from.
    GBuffer GetPeerAddress() const;
    // For the answers without an error field: runs the body; whatever it
    // throws is logged and answered as a server fault.
    template <class Body> int Faulted(const char* operation, Body body);
    // Each throws GException while its object is not there.
    GCVTConnectionTracker& Tracker() const;
    GCVTSettingsManager& Settings() const;

    SynchronizeServices mServices;
};
