#pragma once

#include <cstdint>

// The server's preferences.
struct GCVTPreferences
{
    bool mWatchDatabases = true;            // the database watcher runs
    int32_t mWatchDatabasesInterval = 5;    // minutes between two scans
    bool mCleanConnections = true;          // old client records are removed
    int32_t mCleanConnectionsInterval = 12; // age in hours of a record removed
};
