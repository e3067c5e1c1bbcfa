/*
 * Registers types by name so that queued signal connections can copy them as arguments.
 */
#include "admin/records/AdminMetaTypes.h"

void RegisterAdminMetaTypes()
{
    qRegisterMetaType<GCVASUser>("GCVASUser");
    qRegisterMetaType<GTable<GCVASUser>>("GTable<GCVASUser>");
    qRegisterMetaType<GPathName>("GPathName");
    qRegisterMetaType<GString>("GString");
}
