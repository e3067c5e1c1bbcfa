#pragma once

// Where desktop clients reach the synchronisation server. Kept apart from
// the management handlers because the two services' generated declarations
// cannot share one source file.

#include "foundation/text/GString.h"

struct ManagerServices;

struct SyncServerEndpoint
{
    int mPort = -1;
    // The address the server was bound to; the machine's primary IPv4
    // address when it listens on every interface.
    GString mAddress;

    // False when the services know no running synchronisation server.
    static bool Get(const ManagerServices& services, SyncServerEndpoint& out);
};
