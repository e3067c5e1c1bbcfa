/*
 * Registers and unregisters the compiled-in resources; Qt's macros require these functions to stay
 * outside any namespace.
 */
#include "qtui/about/GabResources.h"

#include <QtGlobal>

int GabInitResources()
{
    Q_INIT_RESOURCE(Resources);
    return 1;
}

int GabCleanupResources()
{
    Q_CLEANUP_RESOURCE(Resources);
    return 1;
}
