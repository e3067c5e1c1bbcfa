/*
 * Holds the process-wide factory pointer and the default creation operations. Those throw, so a
 * factory lacking mail, LDAP, DNS or ping need not override them.
 */
#include "network/component/GNFactory.h"

#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

namespace
{
GNFactory* gFactory = nullptr;
} // namespace

GNFactory::~GNFactory() = default;

GNSendEmailImp* GNFactory::NewSendEmail(int /*mode*/)
{
    throw GNException(kGNMsgKitOperationMissing);
}

GNLdapConnectionImp* GNFactory::NewLdapConnection()
{
    throw GNException(kGNMsgInternalNetworkError, GString("LDAP"));
}

GNDNSImp* GNFactory::NewDNS()
{
    throw GNException(kGNMsgInternalNetworkError, GString("DNS"));
}

GNPingImp* GNFactory::NewPing()
{
    throw GNException(kGNMsgInternalNetworkError, GString("Ping"));
}

GNFactory* GNGetFactory()
{
    return gFactory;
}

void GNSetFactory(GNFactory* factory)
{
    // The new pointer is in place before the old factory is deleted, so its destructor cannot
    // fetch the dying object through GNGetFactory. Deleting null on the first install does
    // nothing.
    GNFactory* previous = gFactory;
    gFactory = factory;
    delete previous;
}
