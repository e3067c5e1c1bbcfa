/*
 * Refuses the synchronisation service's operations in a uniform way: every override names itself
 * to NotImplemented, which writes a log line and returns a receiver fault for the runtime to send.
 * Inputs are ignored and outputs stay as the caller passed them. A call therefore leaves nothing
 * behind except its log line.
 */
#include "server/soap/QCSynchronizeHandlers.h"

#include "foundation/system/GDumpStream.h"

const char QCSynchronizeHandlers::kNotImplemented[] = "Not implemented.";

// The new object starts from default construction and takes nothing over from this one; whoever
// calls this must delete it.
GCVCServiceSoap::QCSynchronizeService* QCSynchronizeHandlers::copy()
{
    return new QCSynchronizeHandlers();
}

// Must run on the object serving the call, since the fault is set in that object's soap context.
// std::endl flushes the log line before the fault is returned.
int QCSynchronizeHandlers::NotImplemented(const char* operation)
{
    GDump::gDump << GDump::TimeStamp << " QCSynchronizeService::" << operation << std::endl;
    return soap_receiverfault(kNotImplemented, nullptr);
}

// The file types arrive by value, so the vector is the method's own and a body may change it
// freely.
int QCSynchronizeHandlers::GetListOfFilesToSync(const std::string&, std::vector<GCVCServiceSoap::FileType>,
                                                GCVCServiceSoap::FileInfoRV&)
{
    return NotImplemented("GetListOfFilesToSync");
}

int QCSynchronizeHandlers::GetPreferredSyncInterval(GCVCServiceSoap::UIntRV&)
{
    return NotImplemented("GetPreferredSyncInterval");
}

int QCSynchronizeHandlers::SyncFile(const GCVCServiceSoap::FileInfo&, GCVCServiceSoap::StringRV&)
{
    return NotImplemented("SyncFile");
}

int QCSynchronizeHandlers::GetRestricted(const std::string&, const std::string&, GCVCServiceSoap::BoolRV&)
{
    return NotImplemented("GetRestricted");
}

int QCSynchronizeHandlers::GetVersion(GCVCServiceSoap::VersionRV&)
{
    return NotImplemented("GetVersion");
}

int QCSynchronizeHandlers::Translate(const std::string&, const std::string&, GCVCServiceSoap::StringRV&)
{
    return NotImplemented("Translate");
}

// A client that receives this fault has still reached the server, but the pong value is not set.
int QCSynchronizeHandlers::Ping(enum GCVCServiceSoap::ControlEnumValue&)
{
    return NotImplemented("Ping");
}

// No client is recorded, so UnregisterClient has nothing to undo.
int QCSynchronizeHandlers::RegisterClient(const GCVCServiceSoap::ClientInfo&,
                                          GCVCServiceSoap::BoolReturnValue&)
{
    return NotImplemented("RegisterClient");
}

int QCSynchronizeHandlers::UnregisterClient(const GCVCServiceSoap::ClientInfo&, int&)
{
    return NotImplemented("UnregisterClient");
}

int QCSynchronizeHandlers::SubscribeToFileType(const GCVCServiceSoap::FileTypeSubscription&,
                                               GCVCServiceSoap::BoolReturnValue&)
{
    return NotImplemented("SubscribeToFileType");
}

// The status is left unset; only the returned fault code tells the caller anything.
int QCSynchronizeHandlers::CheckStatus(const GCVCServiceSoap::ClientInfo&,
                                       enum GCVCServiceSoap::CheckStatusEnumValue&)
{
    return NotImplemented("CheckStatus");
}
