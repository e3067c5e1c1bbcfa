/*
 * Answers one management request held in memory, using the manager services of the tools layer.
 */
#include "server/tests/fuzz/support/HandlersFromMemory.h"

#include "server/app/GCVToolsLayer.h"
#include "server/handlers/GCVTManagerHandlers.h"

std::string ServeWithManagementHandlers(const std::string& request)
{
    return ServeFromMemory<GCVTManagerHandlers>(GCVToolsLayer::GetManagerServices(), request);
}
