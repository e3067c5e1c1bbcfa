/*
 * Answers one synchronisation request held in memory, using the synchronisation services of the
 * tools layer.
 */
#include "server/tests/fuzz/support/HandlersFromMemory.h"

#include "server/app/GCVToolsLayer.h"
#include "server/handlers/GCVTSynchronizeHandlers.h"

std::string ServeWithSynchronizeHandlers(const std::string& request)
{
    return ServeFromMemory<GCVTSynchronizeHandlers>(GCVToolsLayer::GetSynchronizeServices(), request);
}
