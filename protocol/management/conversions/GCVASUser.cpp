/*
 * Resolves a typed name to an account's login and full name, then compares and prints the pair.
 * The one-name constructor asks the account database and upper-cases what it finds, while the
 * two-name constructor takes both names as given. Matches relies on that upper case, because it
 * converts only the name it is asked about.
 */
#include "protocol/management/conversions/GCVASUser.h"

#include "protocol/management/platform/PUNIXAccountDatabase.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/text/GUTF8Encoding.h"

#include <ostream>
#include <string>

GCVASUser::GCVASUser(const GString& name) : mDisplayName(name)
{
    std::string login;
    std::string gecos;
    if (PUNIXAccountDatabase::FindAccount(name.GetBytes(GUTF8Encoding::GetInstance()).GetCString(), login,
                                          gecos))
    {
        mLogonName = GString::FromUTF8(login.c_str());
        mDisplayName = FullNameFromGecos(gecos.c_str());
    }
    // Also reached without a match, where the logon name is still empty and stays so.
    mLogonName.ToUpper();
}

GCVASUser::GCVASUser(const GString& logonName, const GString& displayName)
    : mLogonName(logonName), mDisplayName(displayName)
{
}

GString GCVASUser::FullNameFromGecos(const char* gecos)
{
    std::string text(gecos == nullptr ? "" : gecos);
    // Without a comma, find gives npos and substr keeps the whole text; "Ann Lee,Room 4" gives
    // "Ann Lee".
    return GString::FromUTF8(text.substr(0, text.find(',')).c_str());
}

bool GCVASUser::Matches(const GString& name) const
{
    // Handled first, since an empty name would otherwise equal the empty logon name of a user
    // known only by display name.
    if (name.IsEmpty())
        return IsEmpty();
    GString upper(name);
    upper.ToUpper();
    return upper == mLogonName || name == mDisplayName;
}

bool GCVASUser::IsEmpty() const
{
    return mLogonName.IsEmpty() && mDisplayName.IsEmpty();
}

bool GCVASUser::operator==(const GCVASUser& other) const
{
    return mLogonName == other.mLogonName && mDisplayName == other.mDisplayName;
}

GString GCVASUser::GetName() const
{
    return mLogonName.IsEmpty() ? mDisplayName : mLogonName;
}

GString GCVASUser::GetDisplayText() const
{
    if (mLogonName.IsEmpty())
        return mDisplayName;
    if (mDisplayName.IsEmpty())
        return mLogonName;
    GString text(mDisplayName);
    text += GString(" (");
    text += mLogonName;
    text += GString(")");
    return text;
}

std::ostream& operator<<(std::ostream& stream, const GCVASUser& user)
{
    return stream << '"' << user.GetDisplayName() << "\" (" << user.GetLogonName() << ')';
}
