// The exported entry points of the LDAP component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/ldap/KitLDAP.h"

GNKIT_DEFINE_ENTRY_POINTS(LDAP, gnkit::KitLDAP)
