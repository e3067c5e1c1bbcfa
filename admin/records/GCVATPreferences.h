#pragma once

// The server preferences as the preferences dialog keeps them.

#include <cstdint>

struct GCVATPreferences
{
    // The server checks the preset folders for changes.
    bool watchDatabases = false;
    // Minutes.
    std::int32_t watchDatabasesInterval = 0;
    // The server cleans up closed connections.
    bool cleanConnections = false;
    // Hours.
    std::int32_t cleanConnectionsInterval = 0;
};
