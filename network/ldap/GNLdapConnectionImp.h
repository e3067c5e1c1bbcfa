#pragma once

// Access to an LDAP directory: bind with credentials and search for
// accounts. Configure first; every search then binds by itself. Failures
// are thrown as GNException with the LDAP code as %1 and the detail as %2;
// the object stays usable after any failure.

#include "foundation/core/GTable.h"
#include "network/ldap/GNLdapAccount.h"

class GNLdapConnectionImp
{
public:
    virtual ~GNLdapConnectionImp() = default;

    // filter: an LDAP filter (see GNLdapNames.h for safe ones). The accounts
    // in the order the directory sent them; empty when nothing matched.
    virtual GTable<GNLdapAccount> Search(const GBuffer& filter) = 0;
    // Binds afresh with the given credentials; an empty argument stands for
    // the configured value. Throws 10111182-10111186 on failure.
    virtual void Bind(const GBuffer& user, const GBuffer& password) = 0;
    virtual bool Unbind() = 0;
    virtual bool IsBound() = 0;
    virtual bool RunOperation13() = 0;
    // An empty baseDN is read from the directory's root entry at once.
    // secure: LDAPS on port 636, StartTLS (required) on any other port.
    virtual void Configure(const GBuffer& host, int port, int option17, const GBuffer& user,
                           const GBuffer& password, const GBuffer& baseDN, bool useUserDomain,
                           bool secure) = 0;
};
