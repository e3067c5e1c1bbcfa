#pragma once

// A user as both programs identify it: the account's login name (always
// upper case; empty when no account was found) and its full name (or the
// name asked for when there is no account).

#include "foundation/text/GString.h"

#include <iosfwd>

class GCVASUser
{
public:
    GCVASUser() = default;
    // Looks the name up in the account database: by exact login name, else
    // by a login name equal but for ASCII case (logon names are stored in
    // upper case). Without a match the display name is the name given.
    explicit GCVASUser(const GString& name);
    GCVASUser(const GString& logonName, const GString& displayName);

    const GString& GetLogonName() const { return mLogonName; }
    const GString& GetDisplayName() const { return mDisplayName; }

    // For an empty name, whether both names are empty; else whether the name
    // in upper case is the logon name or the name is the display name.
    bool Matches(const GString& name) const;
    bool IsEmpty() const;
    bool operator==(const GCVASUser& other) const;
    bool operator!=(const GCVASUser& other) const { return !(*this == other); }

    // The logon name, or the display name without one.
    GString GetName() const;
    // "Display (LOGON)" when both are set, else the one that is.
    GString GetDisplayText() const;

    // The account's full name: its GECOS text up to the first comma.
    static GString FullNameFromGecos(const char* gecos);

private:
    GString mLogonName;
    GString mDisplayName;
};

// "\"display\" (LOGON)" for the log.
std::ostream& operator<<(std::ostream& stream, const GCVASUser& user);
