/*
 * Answers questions about running processes by reading /proc afresh, apart from the current
 * process ID; nothing is kept between calls. ListProcessIDs collects the numeric folder names in
 * ascending order, ReadProcessTable turns them into records through ReadProcessRecord, and the
 * name, list and child queries filter that table. Processes can end at any moment, so a record
 * that cannot be read is dropped and a result describes a moment already past. When /proc cannot
 * be opened, these queries give an empty result or false.
 */
#include "foundation/platform/linux/PLinuxProcessInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/platform/unix/PUNIXFileDescriptor.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GString.h"

namespace
{
// The whole of a small /proc file; false when it cannot be opened or read.
bool ReadSmallFile(const std::string& path, std::string& content)
{
    content.clear();
    const PUNIXFileDescriptor fd(PUNIXRetry(::open, path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsValid())
        return false;
    // The size reported for a /proc file is usually 0, so the content is read block by block until
    // read returns 0 instead of being sized first.
    char block[4096];
    for (;;)
    {
        const ssize_t got = PUNIXRetry(::read, fd.Get(), block, sizeof block);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        content.append(block, static_cast<size_t>(got));
    }
}

// A process ID from a /proc entry name; 0 when the name is not all digits.
int ParseProcessID(const char* name)
{
    if (*name == 0)
        return 0;
    long value = 0;
    for (const char* p = name; *p != 0; ++p)
    {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + (*p - '0');
        // Checked after every digit, so with a 64-bit long the next multiplication cannot
        // overflow; 2147483648 is refused.
        if (value > 0x7fffffff)
            return 0;
    }
    return static_cast<int>(value);
}

GString CommandNameText(const std::string& commandName)
{
    return GString(commandName.data(), static_cast<int>(commandName.size()), GASCIIEncoding::GetInstance());
}
} // namespace

PLinuxProcessInfo::~PLinuxProcessInfo() = default;

bool PLinuxProcessInfo::ReadProcessRecord(int processID, ProcessRecord& record)
{
    std::string folder = "/proc/" + std::to_string(processID);
    std::string stat;
    if (!ReadSmallFile(folder + "/stat", stat))
        return false;
    // "pid (comm) state ppid ...": the command name may hold blanks and
    // parentheses itself, so it ends at the last ')'.
    size_t open = stat.find('(');
    // For "42 (a) b) S 1" the name is "a) b" and parsing goes on at " S 1".
    size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    record.mID = processID;
    record.mCommandName = stat.substr(open + 1, close - open - 1);
    const char* rest = stat.c_str() + close + 1;
    char state = 0;
    int parent = 0;
    // The state letter is read only to step over it to the parent ID.
    if (std::sscanf(rest, " %c %d", &state, &parent) != 2)
        return false;
    record.mParentID = parent;

    std::string status;
    // The process may have ended since stat was read; record is then already partly filled, so
    // callers must ignore it on false.
    if (!ReadSmallFile(folder + "/status", status))
        return false;
    // The newline ties the match to the start of a line, and the 5 added below skips it along with
    // "Uid:". Of the numbers that follow, the first is the real user ID.
    size_t uid = status.find("\nUid:");
    if (uid == std::string::npos)
        return false;
    record.mRealUserID = static_cast<unsigned int>(std::strtoul(status.c_str() + uid + 5, nullptr, 10));
    return true;
}

bool PLinuxProcessInfo::ListProcessIDs(std::vector<int>& ids)
{
    ids.clear();
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return false;
    while (dirent* entry = readdir(proc))
    {
        // Entries such as self or meminfo give 0 and drop out here.
        int id = ParseProcessID(entry->d_name);
        if (id > 0)
            ids.push_back(id);
    }
    closedir(proc);
    // readdir promises no order, and IsProcessRunning needs a sorted list for its binary search.
    std::sort(ids.begin(), ids.end());
    return true;
}

bool PLinuxProcessInfo::ReadProcessTable(std::vector<ProcessRecord>& records, bool currentUserOnly)
{
    records.clear();
    std::vector<int> ids;
    if (!ListProcessIDs(ids))
        return false;

    unsigned int user = getuid();
    records.reserve(ids.size());
    for (int id : ids)
    {
        ProcessRecord record;
        if (!ReadProcessRecord(id, record))
            continue;
        if (currentUserOnly && record.mRealUserID != user)
            continue;
        records.push_back(std::move(record));
    }
    return true;
}

std::string PLinuxProcessInfo::ReadExecutablePath(int processID)
{
    std::string link = "/proc/" + std::to_string(processID) + "/exe";
    std::string path(256, '\0');
    for (;;)
    {
        ssize_t got = readlink(link.c_str(), path.data(), path.size());
        if (got < 0)
            return std::string();
        // readlink adds no terminator and cuts silently, so a result that fills the buffer may be
        // incomplete. The buffer then doubles from 256 up to 65536, and a path that fills even
        // that gives an empty string.
        if (static_cast<size_t>(got) < path.size())
        {
            path.resize(static_cast<size_t>(got));
            break;
        }
        if (path.size() >= 65536)
            return std::string();
        path.resize(path.size() * 2);
    }
    // An executable replaced or removed since it started.
    static const char kDeleted[] = " (deleted)";
    constexpr size_t deletedLength = sizeof kDeleted - 1;
    if (path.size() > deletedLength &&
        path.compare(path.size() - deletedLength, deletedLength, kDeleted) == 0)
        path.resize(path.size() - deletedLength);
    return path;
}

void PLinuxProcessInfo::FindProcessIDs(const GString& name, GTable<int>& ids, bool currentUserOnly)
{
    ids.RemoveAll();
    GBuffer ascii = name.GetBytes(GASCIIEncoding::GetInstance());
    std::string wanted(ascii.GetData() != nullptr ? ascii.GetData() : "",
                       static_cast<size_t>(ascii.GetLength()));
    // The names in the table are already cut, so "averylongprocessname" must become
    // "averylongproces" to match.
    if (wanted.size() > static_cast<size_t>(kCommandNameLength))
        wanted.resize(static_cast<size_t>(kCommandNameLength));

    std::vector<ProcessRecord> records;
    if (!ReadProcessTable(records, currentUserOnly))
        return;
    for (const ProcessRecord& record : records)
    {
        // For shorter names the terminator is compared too, so "ssh" does not match "sshd"; longer
        // names that share their first 15 characters do match.
        if (record.mID > 0 && std::strncmp(record.mCommandName.c_str(), wanted.c_str(),
                                           static_cast<size_t>(kCommandNameLength)) == 0)
            ids.Append(record.mID);
    }
}

void PLinuxProcessInfo::GetProcessList(GTable<GString>& names, bool currentUserOnly)
{
    names.RemoveAll();
    std::vector<ProcessRecord> records;
    if (!ReadProcessTable(records, currentUserOnly))
        return;
    for (const ProcessRecord& record : records)
    {
        if (record.mID <= 0)
            continue;
        std::string path = ReadExecutablePath(record.mID);
        size_t slash = path.rfind('/');
        std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        // An unreadable link gives an empty path, so such a process is listed by its command name
        // instead of being left out.
        if (fileName.empty())
        {
            names.Append(CommandNameText(record.mCommandName));
            continue;
        }
        GEncoding* system = GPlatformEncoding::GetSystemEncoding();
        if (system != nullptr)
            names.Append(GString(fileName.data(), static_cast<int>(fileName.size()), system));
        else
            names.Append(GString::FromUTF8(fileName.data(), static_cast<int>(fileName.size())));
    }
}

int PLinuxProcessInfo::GetCurrentProcessID()
{
    return getpid();
}

bool PLinuxProcessInfo::IsProcessRunning(int processID)
{
    if (processID < 1)
        return false;
    // /proc lists processes only (threads are reachable by ID but not listed).
    std::vector<int> ids;
    if (!ListProcessIDs(ids))
        return false;
    return std::binary_search(ids.begin(), ids.end(), processID);
}

GTable<int> PLinuxProcessInfo::GetChildProcessIDs(int parentID)
{
    GTable<int> children;
    std::vector<ProcessRecord> records;
    // Passing true limits the answer to children whose real user is the caller's; a child running
    // as another user is left out. Grandchildren do not count either.
    if (!ReadProcessTable(records, true))
        return children;
    for (const ProcessRecord& record : records)
    {
        if (record.mID > 0 && record.mParentID == parentID)
            children.Append(record.mID);
    }
    return children;
}
