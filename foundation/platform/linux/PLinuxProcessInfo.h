#pragma once

// Process facts from /proc. The kernel keeps 15 characters of a command name
// (16 bytes with the terminator), so names are compared over that many.

#include <string>
#include <vector>

#include "foundation/platform/GProcessInfo.h"

class PLinuxProcessInfo : public GProcessInfo
{
public:
    static constexpr int kCommandNameLength = 15;

    // One entry of the process table.
    struct ProcessRecord
    {
        int mID = 0;
        int mParentID = 0;
        unsigned int mRealUserID = 0;
        std::string mCommandName;
    };

    ~PLinuxProcessInfo() override;

    void FindProcessIDs(const GString& name, GTable<int>& ids, bool currentUserOnly) override;
    void GetProcessList(GTable<GString>& names, bool currentUserOnly) override;
    int GetCurrentProcessID() override;
    bool IsProcessRunning(int processID) override;
    GTable<int> GetChildProcessIDs(int parentID) override;

    // The processes in ascending ID order (processes that end while the table
    // is read are left out); only those of the real user ID when asked.
    // False when /proc cannot be read.
    static bool ReadProcessTable(std::vector<ProcessRecord>& records, bool currentUserOnly);
    // The IDs of the listed processes, ascending; false when /proc cannot be
    // read.
    static bool ListProcessIDs(std::vector<int>& ids);
    // Reads one process's record; false when it has gone.
    static bool ReadProcessRecord(int processID, ProcessRecord& record);
    // The path of the process's executable, "" when it cannot be read (the
    // process belongs to another user, or is a kernel thread).
    static std::string ReadExecutablePath(int processID);
};
