/*
 * Answers the management service's operations with one and the same SOAP receiver fault. Each
 * override passes its own name to NotImplemented, which logs the call and returns the fault's
 * error code; the override hands that code back to the generated dispatcher. No argument is read
 * and no output is filled, so the objects keep no state between calls.
 */
#include "server/soap/QCManagerHandlers.h"

#include "foundation/system/GDumpStream.h"

const char QCManagerHandlers::kNotImplemented[] = "Not implemented.";

// Returns a newly constructed object, not a duplicate of this one's context or settings. The
// caller owns it and has to delete it.
GCVAServiceSoap::QCManagerService* QCManagerHandlers::copy()
{
    return new QCManagerHandlers();
}

// The fault is recorded in the service's own soap context, and the returned code is non-zero, so
// the runtime sends a fault in place of a normal response. The null second argument leaves the
// fault without a detail. The operation's name goes to the log only; the client sees just the
// fixed text.
int QCManagerHandlers::NotImplemented(const char* operation)
{
    GDump::gDump << GDump::TimeStamp << "QCManagerService::" << operation << std::endl;
    return soap_receiverfault(kNotImplemented, nullptr);
}

int QCManagerHandlers::GetUserNames(GCVAServiceSoap::UserListRV&)
{
    return NotImplemented("GetUserNames");
}

int QCManagerHandlers::AddUser(const std::string&, GCVAServiceSoap::UserRV&)
{
    return NotImplemented("AddUser");
}

// The user is neither looked up nor removed; the log line ends in "QCManagerService::RemoveUser".
int QCManagerHandlers::RemoveUser(const GCVAServiceSoap::User&, GCVAServiceSoap::StringListRV&)
{
    return NotImplemented("RemoveUser");
}

int QCManagerHandlers::GetGroupIds(GCVAServiceSoap::StringListRV&)
{
    return NotImplemented("GetGroupIds");
}

int QCManagerHandlers::GetGroupName(const std::string&, GCVAServiceSoap::StringRV&)
{
    return NotImplemented("GetGroupName");
}

int QCManagerHandlers::GetGroupInfo(const std::string&, GCVAServiceSoap::GroupInfoRV&)
{
    return NotImplemented("GetGroupInfo");
}

// Nothing is stored, so repeating the call has the same outcome.
int QCManagerHandlers::UpdateGroupInfo(const GCVAServiceSoap::GroupInfo&, GCVAServiceSoap::ReturnValue&)
{
    return NotImplemented("UpdateGroupInfo");
}

int QCManagerHandlers::AddGroup(const GCVAServiceSoap::GroupInfo&, GCVAServiceSoap::StringRV&)
{
    return NotImplemented("AddGroup");
}

int QCManagerHandlers::DuplicateGroup(const std::string&, GCVAServiceSoap::StringRV&)
{
    return NotImplemented("DuplicateGroup");
}

int QCManagerHandlers::RemoveGroup(const std::string&, GCVAServiceSoap::StringListRV&)
{
    return NotImplemented("RemoveGroup");
}

int QCManagerHandlers::CheckPath(const std::string&, GCVAServiceSoap::LngStringRV&)
{
    return NotImplemented("CheckPath");
}

int QCManagerHandlers::GetRecentSynchronize(GCVAServiceSoap::ConnectionInfoListRV&)
{
    return NotImplemented("GetRecentSynchronize");
}

int QCManagerHandlers::GetSupportInfo(GCVAServiceSoap::StringRV&)
{
    return NotImplemented("GetSupportInfo");
}

// Faults like the others, so a client cannot learn the version from it.
int QCManagerHandlers::GetVersion(GCVAServiceSoap::Version&)
{
    return NotImplemented("GetVersion");
}

int QCManagerHandlers::GetSyncServerHostInfo(GCVAServiceSoap::HostInfo&)
{
    return NotImplemented("GetSyncServerHostInfo");
}

int QCManagerHandlers::GetPreferences(GCVAServiceSoap::Preferences&)
{
    return NotImplemented("GetPreferences");
}

// The second parameter is a plain int that stays unwritten; after a non-zero return its value
// means nothing.
int QCManagerHandlers::SetPreferences(const GCVAServiceSoap::Preferences&, int&)
{
    return NotImplemented("SetPreferences");
}
