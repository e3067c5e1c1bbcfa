/*
 * Asks the callback for the running server's port and address, and puts the machine's primary
 * address where the answer is empty.
 */
#include "server/handlers/SyncServerEndpoint.h"

#include "server/handlers/HandlerServices.h"
#include "server/net/GNNetworkConfiguration.h"

bool SyncServerEndpoint::Get(const ManagerServices& services, SyncServerEndpoint& out)
{
    // Calling an empty std::function would throw, hence the first test.
    if (!services.mSyncServer || !services.mSyncServer(out.mPort, out.mAddress))
        return false;
    if (out.mAddress.IsEmpty())
        GNNetworkConfiguration().GetPrimaryAddress(out.mAddress);
    return true;
}
