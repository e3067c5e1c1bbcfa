#pragma once

// A user as the group record lists it: logon name and display name. Only
// what the group record needs: the management binding's user record, with
// the account lookup, takes this one's place.

#include "foundation/text/GString.h"

#include <ostream>

class GCVASUser
{
public:
    GCVASUser() = default;
    // A user known by the name alone: the name is the display name.
    explicit GCVASUser(const GString& name) : mDisplayName(name) {}

    const GString& GetLogonName() const { return mLogonName; }
    const GString& GetDisplayName() const { return mDisplayName; }

    bool operator==(const GCVASUser& other) const
    {
        return mLogonName == other.mLogonName && mDisplayName == other.mDisplayName;
    }

private:
    GString mLogonName;
    GString mDisplayName;
};

// A double quote, the display name, a double quote, " (", the logon name, ")".
std::ostream& operator<<(std::ostream& stream, const GCVASUser& user);
