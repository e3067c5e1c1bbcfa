/*
 * Runs the server program in a forked child whose standard output and error share one pipe. A
 * reader thread drains that pipe into mOutput under mMutex and notifies mChanged, which the output
 * waits sleep on. Start must come first; then tests send signals, wait for text or wait for the
 * end, and the destructor kills whatever was not reaped. mPid and mReaped are not guarded by the
 * mutex, so calls that use them belong on one thread.
 */
#include "tests/programs/RunningServer.h"

#include "protocol/testsupport/LoopbackHttp.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "server/tests/support/PortHolder.h"
#include "tests/programs/ScratchFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e
{
namespace
{
namespace fs = std::filesystem;

// Where the program is copied for another user: where scratch folders go.
std::string TemporaryBase()
{
    return ScratchFolder::Base();
}

// Lets every user read the copy, enter its folders and run its programs.
void OpenToEveryone(const fs::path& path)
{
    // Folders and files their owner can execute become 0755, all others 0644. mkdtemp creates its
    // folder as 0700, which would keep another user out.
    const bool runnable =
        fs::is_directory(path) || (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(path, runnable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec
                                   : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
}

// The exit code of a child that runs as the user and tries to enter the
// folder: 0, or the reason's errno.
int EnterAsUser(int user, const std::string& folder)
{
    // The identity is changed in a child, as a process that gave up root could not take it back.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Groups go before the user id, because after setuid the process may no longer change
        // them. Dropping the supplementary groups keeps root's memberships from granting access
        // that the server would not have.
        if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(user)) != 0 ||
            ::setuid(static_cast<uid_t>(user)) != 0)
            ::_exit(EPERM);
        ::_exit(::access(folder.c_str(), X_OK) == 0 ? 0 : errno);
    }
    if (child < 0)
        return errno;
    int status = 0;
    PUNIXRetry(::waitpid, child, &status, 0);
    // A child ended by a signal has no exit code, so ECHILD reports that case as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : ECHILD;
}
} // namespace

std::string WhyNoMachineFolder()
{
    if (::geteuid() != 0)
        return "the machine preferences are mounted in place of /var/lib: root only";
    // The attempt runs in a child so that the test process keeps its own mount namespace. The exit
    // code carries unshare's errno, or 0.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : errno);
    int status = 0;
    if (child < 0 || PUNIXRetry(::waitpid, child, &status, 0) != child || !WIFEXITED(status))
        return "no child to try a mount namespace in";
    if (WEXITSTATUS(status) != 0)
        return std::string("no mount namespace for the machine folder: ") +
               std::strerror(WEXITSTATUS(status));
    return {};
}

std::string WhyNotAsUser(int user, const std::string& folder)
{
    if (::geteuid() != 0)
        return "needs root to run the server as another user";
    // Both places matter: the program's copy goes to the temporary base, and the server's files
    // lie in the given folder.
    for (const std::string& path : {TemporaryBase(), folder})
    {
        const int error = EnterAsUser(user, path);
        if (error != 0)
            return "user " + std::to_string(user) + " cannot reach " + path + ": " + std::strerror(error);
    }
    return {};
}

RunningServer::RunningServer(Options options) : mOptions(std::move(options))
{
    // Ports are chosen here rather than in Start, so the endpoints can be asked for before the
    // program runs.
    mManagementPort = PortHolder::FreeTcpPort();
    mSyncPort = PortHolder::FreeTcpPort();
}

RunningServer::~RunningServer()
{
    // The kill comes before the join: the reader returns when the pipe ends, so joining while the
    // program runs would block. The mReaped test matters because the system may give a reaped pid
    // to another process.
    if (mPid > 0 && !mReaped)
    {
        ::kill(mPid, SIGKILL);
        int status = 0;
        PUNIXRetry(::waitpid, mPid, &status, 0);
    }
    if (mReader.joinable())
        mReader.join();
    if (!mCopyFolder.empty())
    {
        std::error_code ignored;
        fs::remove_all(mCopyFolder, ignored);
    }
}

std::string RunningServer::ProgramForUser()
{
    if (mOptions.mUser < 0)
        return QC_SERVER_PROGRAM;
    // mkdtemp replaces the six X characters in place, so the string must be a writable, non-const
    // one.
    std::string folder = TemporaryBase() + "/qc-server-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
    {
        // No lock is needed, as the reader thread starts later in Start.
        mOutput = "no folder for the program's copy: " + std::string(std::strerror(errno));
        return {};
    }
    // Stored before the copying starts, so that the destructor also removes a half-made copy.
    mCopyFolder = folder;
    // What the program loads from its own folder at run time comes along.
    const fs::path program(QC_SERVER_PROGRAM);
    const fs::path built = program.parent_path();
    const fs::path copy(folder);
    // One error code runs through the steps, and each is skipped after a failure. The library is
    // required, while Resources is copied only if the build has it.
    std::error_code error;
    fs::copy_file(program, copy / program.filename(), error);
    if (!error)
        fs::copy_file(built / "libgnkit.so", copy / "libgnkit.so", error);
    if (!error && fs::exists(built / "Resources"))
        fs::copy(built / "Resources", copy / "Resources", fs::copy_options::recursive, error);
    if (!error)
    {
        // The recursive iterator yields what lies below the folder but not the folder itself, so
        // that one is opened separately.
        OpenToEveryone(copy);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copy, error))
            OpenToEveryone(entry.path());
    }
    if (error)
    {
        mOutput = "could not copy the program to " + folder + ": " + error.message();
        return {};
    }
    return (copy / program.filename()).string();
}

bool RunningServer::Start()
{
    const std::string program = ProgramForUser();
    if (program.empty())
        return false;
    std::vector<std::string> arguments = {program,
                                          "-zvk_GlobalSharedVelmoraPreferences",
                                          mOptions.mPreferencesFolder,
                                          "-mp",
                                          std::to_string(mManagementPort),
                                          "-sp",
                                          std::to_string(mSyncPort),
                                          "-ds",
                                          "-dl",
                                          "5"};
    arguments.insert(arguments.end(), mOptions.mExtraArguments.begin(), mOptions.mExtraArguments.end());
    // The pointers refer to the strings in arguments, which must not change from here on. The
    // array is built before the fork because allocating memory in the child could hang on a lock
    // held by another thread.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Close-on-exec removes both pipe ends from the program, while the copies dup2 makes on 1 and
    // 2 stay open. It also keeps other programs started by the test from holding the write end,
    // which would delay the end of the output.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // Everything between fork and exec is async-signal-safe: the test
    // process has threads.
    const int user = mOptions.mUser;
    const char* machine = mOptions.mMachineFolder.empty() ? nullptr : mOptions.mMachineFolder.c_str();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(ends[1], 1);
        ::dup2(ends[1], 2);
        // The order matters: a new namespace, then private propagation so the mount does not
        // spread back to the machine, then the bind over /var/lib. This needs root, so it precedes
        // the change of user. Exit code 125 marks a failure here, 126 one in changing user and 127
        // one in exec.
        if (machine != nullptr && (::unshare(CLONE_NEWNS) != 0 ||
                                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                   ::mount(machine, "/var/lib", nullptr, MS_BIND | MS_REC, nullptr) != 0))
            ::_exit(125);
        if (user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(user)) != 0 ||
                          ::setuid(static_cast<uid_t>(user)) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(ends[1]);
    if (pid < 0)
    {
        ::close(ends[0]);
        return false;
    }
    mPid = pid;
    // The reader thread takes over the read end and closes it.
    mReader = std::thread([this, descriptor = ends[0]] { ReadOutput(descriptor); });
    // If the child exits early, the output ends and this returns false without using up the bound.
    // After a timeout the program may still run, and it is left to the destructor.
    return WaitForOutput(kStartupComplete);
}

void RunningServer::ReadOutput(int descriptor)
{
    char buffer[8192];
    for (;;)
    {
        // Reading happens outside the lock, so a silent program does not block the getters. It
        // returns 0 once every write end is closed, which is why Start closes the parent's own.
        const ssize_t got = PUNIXRetry(::read, descriptor, buffer, sizeof buffer);
        if (got <= 0)
            break;
        std::lock_guard<std::mutex> lock(mMutex);
        mOutput.append(buffer, static_cast<size_t>(got));
        mChanged.notify_all();
    }
    ::close(descriptor);
    std::lock_guard<std::mutex> lock(mMutex);
    // Wakes waiters whose text can no longer come.
    mOutputEnded = true;
    mChanged.notify_all();
}

std::string RunningServer::GetDataFolder() const
{
    return mOptions.mPreferencesFolder + "/Quarlex Corvane";
}

std::string RunningServer::GetOutput() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOutput;
}

size_t RunningServer::GetOutputSize() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOutput.size();
}

bool RunningServer::WaitForOutput(const std::string& text, std::chrono::milliseconds bound,
                                  size_t offset) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait_for(lock, bound,
                      [&] { return mOutput.find(text, offset) != std::string::npos || mOutputEnded; });
    // Searched again because the wait also ends on a timeout or at the end of the output. Text
    // that arrived just before either still counts.
    return mOutput.find(text, offset) != std::string::npos;
}

void RunningServer::Signal(int signalNumber) const
{
    if (mPid > 0 && !mReaped)
        ::kill(mPid, signalNumber);
}

bool RunningServer::WaitForExit(int& status, std::chrono::milliseconds bound)
{
    if (mPid <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        int raw = 0;
        // WNOHANG gives 0 while the program runs, which leads on to the deadline test. As that
        // test comes after the check, a bound of zero still looks once.
        const pid_t done = PUNIXRetry(::waitpid, mPid, &raw, WNOHANG);
        if (done == mPid)
        {
            // Stops Signal and the destructor from using the pid again. A further WaitForExit
            // finds no such child and returns false.
            mReaped = true;
            // A program killed by SIGKILL, signal 9, gives 137.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            // The output ends with the program (unless a grandchild kept it).
            std::unique_lock<std::mutex> lock(mMutex);
            // This wait has its own limit, kBound, on top of the caller's bound, and its outcome
            // does not change the result.
            mChanged.wait_for(lock, kBound, [&] { return mOutputEnded; });
            return true;
        }
        if (done < 0)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The child is not ours to wait on with a descriptor; poll briefly.
        ::poll(nullptr, 0, 5);
    }
}

bool RunningServer::WaitForOutputCount(const std::string& text, int count, size_t& offset,
                                       std::chrono::milliseconds bound) const
{
    // The bound holds for each occurrence, so three of them at 60 s may take up to 180 s. On
    // failure offset stays after the last one found.
    for (int i = 0; i < count; ++i)
    {
        if (!WaitForOutput(text, bound, offset))
            return false;
        // Output is only appended to, so the text just waited for is still at the same place. With
        // "ab" in "abxab" and offset 0, offset becomes 2 and then 5; stepping over the text keeps
        // one occurrence from counting twice.
        offset = GetOutput().find(text, offset) + text.size();
    }
    return true;
}

std::string RunningServer::PostSync(const std::string& bodyContent) const
{
    return SendSync(soaptest::MakeSoapRequest(bodyContent, kSyncURI, kSyncPrefix));
}

std::string RunningServer::SendSync(const std::string& bytes) const
{
    return soaptest::Exchange(mSyncPort, bytes);
}

} // namespace e2e
