/*
 * Makes the generated synchronisation service concrete, with all operations ending in one private
 * helper. It brings in that service's generated header, whose declarations clash with those of the
 * management service, so a source should not include both handler headers. Code that needs both
 * servers goes through SoapServerAccess.h instead.
 */
#pragma once

// The synchronisation service's operations as the server answers them. Until
// their bodies are written, each answers with a receiver fault.

#include "server/protocol/synchronize/QCSynchronizeService.h"

class QCSynchronizeHandlers : public GCVCServiceSoap::QCSynchronizeService
{
public:
    QCSynchronizeHandlers() = default;

    // Hands out a separate object that the caller owns; it can be default-constructed because the
    // class has no fields of its own.
    QCSynchronizeService* copy() override;

    // Inputs come first and the result is the last, non-const reference; the returned int is only
    // the gSOAP status, non-zero for a fault.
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

    // The same text goes into the fault of every operation, so clients cannot tell from it which
    // one was refused.
    static const char kNotImplemented[];

private:
    // Not static, because raising the fault needs this object's soap context.
    int NotImplemented(const char* operation);
};
