/*
 * Registers two sets of compiled-in resources and unregisters them in reverse order.
 */
#include "admin/app/GCVAResources.h"

#include <QtGlobal>

void GCVAInitResources()
{
    Q_INIT_RESOURCE(QCVAResources);
    Q_INIT_RESOURCE(QCVAVResources);
}

void GCVACleanupResources()
{
    Q_CLEANUP_RESOURCE(QCVAVResources);
    Q_CLEANUP_RESOURCE(QCVAResources);
}
