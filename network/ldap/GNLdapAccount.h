#pragma once

// One directory entry found by a search, as an account.

#include "foundation/core/GBuffer.h"

enum GNLdapKind
{
    kGNLdapKindUser = 0,
    kGNLdapKindGroup = 1,
    kGNLdapKindUnknown = 2,
};

struct GNLdapAccount
{
    GBuffer mDN;         // as the directory reports it
    GBuffer mCommonName; // GNLdapCommonNameFromDN of mDN
    GBuffer mLogonName;  // GNLdapLogonName of the entry
    GBuffer mMail;       // the "mail" attribute, empty without one
    int mKind = kGNLdapKindUnknown;
};

// "User", "Group", or "Unknown" for any other kind.
GBuffer GNLdapKindName(int kind);
