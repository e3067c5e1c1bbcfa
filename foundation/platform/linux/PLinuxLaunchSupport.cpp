/*
 * Turns requests to open, launch or reveal something into child processes. StartProgram returns as
 * soon as the child exists, so a failure inside the child later on is not reported to the caller.
 * RunProgram is the waiting counterpart: GetDefaultApplication uses it for two xdg-mime queries
 * and then looks up the desktop entry file for the answer. Failures to start surface as foundation
 * exceptions from StartProgram, but as a plain false from RunProgram. The launch delegate is also
 * kept here, owned from SetDelegate until it is replaced or the process exits.
 */
#include "foundation/platform/linux/PLinuxLaunchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxLaunchSupportDefaultDelegate.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXTrim.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"

// Passed to both spawn calls, so children inherit the environment of this process.
extern char** environ;

namespace
{
// Deleted at process exit; survives GLaunchSupport::Terminate.
std::unique_ptr<PLinuxLaunchSupportDelegate> gDelegate;

struct LaunchStatus
{
    int mStatus;
    int mMessageID;
};

// Statuses with a message of their own, searched by ThrowLaunchError before its range check. The
// pairs follow no formula, so a new status needs its own entry.
constexpr LaunchStatus kLaunchStatuses[] = {
    {-10810, 40052}, {-10811, 40053}, {-10813, 40054}, {-10814, 40055}, {-10817, 40056},
    {-10818, 40057}, {-10822, 40058}, {-10823, 40059}, {-10829, 40104},
};

// Builds the null-terminated array that posix_spawnp expects. The pointers refer to the caller's
// strings, so the list must outlive the array and stay unchanged while it is in use. The
// const_cast only satisfies the C signature; the strings are not written to.
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// An executable regular file.
bool IsApplication(const std::string& native)
{
    struct stat info;
    // stat follows links, so a link to a program qualifies. The regular-file test is needed
    // because access with X_OK also succeeds for a folder that may be searched.
    return ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(native.c_str(), X_OK) == 0;
}

void RequireApplication(const std::string& native)
{
    if (!IsApplication(native))
        throw GSimpleException(GMessageID::kNotAnApplication);
}

// The desktop entry of an ID in the XDG data folders; "" when none.
std::string FindDesktopEntry(const std::string& id)
{
    std::vector<std::string> bases;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is used instead. This base goes in first, so a
    // user's own entry wins over a system-wide one with the same ID.
    if (dataHome != nullptr && dataHome[0] == '/')
        bases.push_back(dataHome);
    else if (const char* home = std::getenv("HOME"))
        bases.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs != nullptr && dataDirs[0] != 0 ? dataDirs : "/usr/local/share:/usr/share";
    // Splits at colons. For "/a:/b" start goes 0, 3, 6: the first round yields "/a", the second
    // finds no colon and yields "/b", and 6 is past the size of 5, which ends the loop. Empty and
    // relative parts are dropped.
    for (size_t start = 0; start <= dirs.size();)
    {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && dir[0] == '/')
            bases.push_back(dir);
        start = colon == std::string::npos ? dirs.size() + 1 : colon + 1;
    }
    struct stat info;
    for (const std::string& base : bases)
    {
        std::string candidate = base + "/applications/" + id;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate;
        // "vendor-name.desktop" may live at "vendor/name.desktop".
        std::string nested = id;
        // Dashes turn into slashes one at a time from the left, and each stage is tried:
        // "a-b-c.desktop" is looked for as "a/b-c.desktop" and then as "a/b/c.desktop". Every
        // round removes a dash, so the loop ends.
        for (size_t dash; (dash = nested.find('-')) != std::string::npos;)
        {
            nested[dash] = '/';
            candidate = base + "/applications/" + nested;
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                return candidate;
        }
    }
    return std::string();
}

std::string NativeOf(const GPathName& path)
{
    return path.GetNativeBytes();
}
GPathName ResolveChecked(const GPathName& path)
{
    // The result of this check is not used, so it can reject a path only by throwing, before any
    // resolution takes place.
    PLinuxFileSystemImp::CheckAbsolute(path);
    return PLinuxFileSystemImp::ResolvePath(path);
}
} // namespace

// The list must hold at least the program name, since argv[0] and the error text both read the
// first element. A name with a slash is run as that path, without a PATH search.
void PLinuxLaunchSupport::StartProgram(const std::vector<std::string>& arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end of file from standard input instead of sharing this process's input. Its
    // output and error streams stay inherited.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv = ArgumentVector(arguments);
    pid_t pid = -1;
    // posix_spawnp returns its error code directly rather than through errno, hence the strerror
    // on the result.
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw GCustomException(GMessageID::kUnknownLaunchError,
                               "Could not start " + arguments[0] + ": " + std::strerror(error));
    // The program may run for as long as the user keeps it open; reap it
    // whenever it ends.
    std::thread(
        [pid]()
        {
            int status = 0;
            // Without this wait a finished child would remain a zombie while this process runs.
            // The pid is captured by value because the thread outlives the call.
            PUNIXRetry(::waitpid, pid, &status, 0);
        })
        .detach();
}

bool PLinuxLaunchSupport::RunProgram(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of programs that other threads start meanwhile; an
    // inherited write end would hold back the end of file awaited below.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    PUNIXFileDescriptor readEnd(pipeEnds[0]);
    PUNIXFileDescriptor writeEnd(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate on descriptor 1 does not carry the close-on-exec flag, so it survives the exec
    // while the original pipe ends are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = ArgumentVector(arguments);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, otherwise read would never report end
    // of file, even after the child exits.
    writeEnd.Close();
    if (error != 0)
        return false;
    char block[4096];
    // The pipe is drained before waitpid: a child that fills the pipe blocks until somebody reads,
    // so waiting first could deadlock.
    for (;;)
    {
        const ssize_t got = PUNIXRetry(::read, readEnd.Get(), block, sizeof block);
        if (got <= 0)
            break;
        output.append(block, static_cast<size_t>(got));
    }
    readEnd.Close();
    int status = 0;
    if (PUNIXRetry(::waitpid, pid, &status, 0) < 0)
        return false;
    // Death by a signal counts as failure too. The output collected so far stays in the string
    // even when the result is false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PLinuxLaunchSupport::ThrowLaunchError(int status)
{
    if (status == 0)
        return;
    for (const LaunchStatus& entry : kLaunchStatuses)
    {
        if (entry.mStatus == status)
            throw GSimpleException(entry.mMessageID);
    }
    // The range check keeps the cast to 16 bits exact. A status of -43 is passed on as a
    // file-system status, while -50000 or a positive value goes to the general exception.
    if (status >= -32768 && status < 0)
        PLinuxFileSystemImp::ThrowStatusError(static_cast<int16_t>(status));
    throw GException(GMessageID::kGeneralException);
}

void PLinuxLaunchSupport::OpenURL(const GString& url)
{
    GBuffer bytes = url.GetBytes(GUTF8Encoding::GetInstance());
    // Built from pointer and length, with "" standing in for null data, because a std::string must
    // not be constructed from a null pointer.
    std::string text(bytes.GetData() != nullptr ? bytes.GetData() : "",
                     static_cast<size_t>(bytes.GetLength()));
    StartProgram({"xdg-open", text});
}

void PLinuxLaunchSupport::Open(const GPathName& path)
{
    GExceptionContextScope context(path);
    // A path where nothing exists is skipped silently: no program starts and nothing is thrown.
    if (!PLinuxFileSystemImp::FileExistsNoThrow(path) && !PLinuxFileSystemImp::FolderExistsNoThrow(path))
        return;
    StartProgram({"xdg-open", NativeOf(ResolveChecked(path))});
}

void PLinuxLaunchSupport::OpenWithApplication(const GPathName& document, const GPathName& application)
{
    GExceptionContextScope context(GMessageID::kOpeningInApplicationContext, document, application);
    std::string app = NativeOf(ResolveChecked(application));
    std::string doc = NativeOf(ResolveChecked(document));
    // Checked after resolution, so the file tested is the very path that gets started.
    RequireApplication(app);
    StartProgram({app, doc});
}

void PLinuxLaunchSupport::LaunchApplication(const GPathName& application)
{
    GExceptionContextScope context(application);
    std::string app = NativeOf(ResolveChecked(application));
    RequireApplication(app);
    StartProgram({app});
}

void PLinuxLaunchSupport::GetDefaultApplication(const GPathName& path, GPathName& application)
{
    GExceptionContextScope context(path);
    // Cleared up front, so a caller that catches the exception finds an empty path rather than an
    // old value.
    application.Clear();
    std::string native = NativeOf(ResolveChecked(path));
    std::string type;
    std::string ids;
    // The first answer is trimmed inside the condition because it becomes an argument of the
    // second query, where a trailing newline would be part of the type. An empty type stops the
    // chain before that query.
    if (RunProgram({"xdg-mime", "query", "filetype", native}, type) && !(type = PUNIXTrim(type)).empty() &&
        RunProgram({"xdg-mime", "query", "default", type}, ids))
    {
        // The answer may list several entries; the first is the default.
        std::string id = PUNIXTrim(ids.substr(0, ids.find(';')));
        std::string entry = id.empty() ? std::string() : FindDesktopEntry(id);
        if (!entry.empty())
        {
            application = GPathName::FromNativeBytes(entry);
            return;
        }
    }
    throw GSimpleException(GMessageID::kNoApplication);
}

GString PLinuxLaunchSupport::GetDisplayName(const GPathName& path)
{
    GExceptionContextScope context(path);
    struct stat info;
    // lstat, so a link whose target is gone still has a display name. An item that does not exist
    // gives an empty string.
    if (::lstat(NativeOf(path).c_str(), &info) != 0)
        return GString();
    return path.GetName();
}

void PLinuxLaunchSupport::RevealInFinder(const GPathName& path)
{
    GTable<GPathName> paths;
    paths.Append(path);
    RevealInFinder(paths);
}

void PLinuxLaunchSupport::RevealInFinder(const GTable<GPathName>& paths)
{
    if (paths.IsEmpty())
        throw GSimpleException(GMessageID::kUnknownLaunchError);
    // File managers are not told which item to select: each folder that holds
    // one of the items is opened once.
    std::vector<std::string> folders;
    for (const GPathName& path : paths)
    {
        // An item without a parent is opened itself. For /a/x, /a/y and /b/z the list ends up as
        // /a and /b.
        GPathName parent = path.HasParent() ? path.GetParent() : path;
        std::string folder = NativeOf(parent);
        if (folder.empty())
            throw GSimpleException(GMessageID::kUnknownLaunchError);
        bool seen = false;
        for (const std::string& known : folders)
            seen = seen || known == folder;
        if (!seen)
            folders.push_back(folder);
    }
    // Nothing is started until all folders are known, so an item without a usable folder throws
    // before any window opens. A failed start here ends the loop, but folders already opened stay
    // open.
    for (const std::string& folder : folders)
    {
        try
        {
            StartProgram({"xdg-open", folder});
        }
        catch (const GException&)
        {
            throw GSimpleException(GMessageID::kUnknownLaunchError);
        }
    }
}

// The caller owns the new object until it passes it to SetDelegate.
PLinuxLaunchSupportDelegate* PLinuxLaunchSupport::CreateDefaultDelegate()
{
    return new PLinuxLaunchSupportDefaultDelegate;
}

void PLinuxLaunchSupport::SetDelegate(PLinuxLaunchSupportDelegate* delegate)
{
    // Passing null deletes the current delegate and leaves GetDelegate returning null. Pointers
    // obtained from GetDelegate earlier dangle after a replacement.
    gDelegate.reset(delegate);
}

PLinuxLaunchSupportDelegate* PLinuxLaunchSupport::GetDelegate()
{
    return gDelegate.get();
}
