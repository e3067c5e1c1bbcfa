/*
 * Prints a user for the dumps; one with only a display name appears as "Admin" ().
 */
#include "server/settings/GCVASUser.h"

#include "foundation/system/GDumpInserters.h"

std::ostream& operator<<(std::ostream& stream, const GCVASUser& user)
{
    return stream << '"' << user.GetDisplayName() << "\" (" << user.GetLogonName() << ')';
}
