/*
 * Starts listening on construction; each tick received then delivers the events posted to the
 * calling thread's objects.
 */
#include "qtui/core/GQEventsSenderHelper.h"

#include "foundation/core/GFoundationSignals.h"

#include <QCoreApplication>

GQEventsSenderHelper::GQEventsSenderHelper()
{
    Listen(GFoundationSignals::kIdleTick);
}

void GQEventsSenderHelper::Receive(int32_t, const GEmptyMessage&)
{
    QCoreApplication::sendPostedEvents();
}
