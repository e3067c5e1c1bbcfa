#pragma once

// Facts about the processes running on the machine. One object is installed
// for the process by the platform start (PLinuxProcessInfo on this platform)
// and removed by the platform stop; everyone reaches it through GetInstance.
//
// The slot has no lock: it changes only inside the foundation's start and
// stop, which run under the foundation's start mutex. The operations keep no
// state and may be called from any thread.

#include "foundation/core/GTable.h"

class GString;

class GProcessInfo
{
public:
    virtual ~GProcessInfo();

    // Empties the table, then appends the IDs (above 0) of the processes whose
    // command name equals the name's first characters, as many as the system
    // keeps of a command name.
    virtual void FindProcessIDs(const GString& name, GTable<int>& ids, bool currentUserOnly) = 0;
    // Empties the table, then appends the name of every process: the file
    // name of its executable where that can be read, else its command name.
    virtual void GetProcessList(GTable<GString>& names, bool currentUserOnly) = 0;
    virtual int GetCurrentProcessID() = 0;
    // False for IDs below 1.
    virtual bool IsProcessRunning(int processID) = 0;
    // The current user's processes whose parent is the given process.
    virtual GTable<int> GetChildProcessIDs(int parentID) = 0;

    // The installed object, or null.
    static GProcessInfo* GetInstance();
    // Deletes the installed object (when any) and installs the argument,
    // which the slot owns from then on.
    static void SetInstance(GProcessInfo* info);
};
