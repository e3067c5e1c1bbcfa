/*
 * Turns the server's main loop and manages its systemd unit. A process signal only sets a flag in
 * OnSignal; a later fast tick of RunLoop takes the flag and sends the matching foundation signal,
 * which Receive answers with Stop. The loop's state is guarded by mMutex, which RunLoop releases
 * while it sends a tick. Install and Uninstall write or delete the unit file and have systemctl
 * act on it, with paths from process-wide settings that have their own mutex.
 */
#include "server/core/platform/PLinuxService.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GSignal.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GAtomicFileOutStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/platform/GProcessInfo.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/core/GLngException.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr int kInvalidPathID = 40068;
constexpr int kApplicationErrorID = 40105;
constexpr int kInstallWaitCount = 25;
constexpr mode_t kUnitFileMode = 0444;
constexpr const char* kDefaultServiceIdentifier = "com.velmora.QuarlexCorvaneService";

// What the handler records: one lock-free flag per process signal.
struct SignalRecord
{
    int processSignal;
    int signalID;
};
constexpr SignalRecord kHandledSignals[] = {
    {SIGQUIT, PLinuxService::kQuitSignalID},
    {SIGINT, PLinuxService::kInterruptSignalID},
    {SIGTERM, PLinuxService::kTerminateSignalID},
};
constexpr int kHandledCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may touch lock-free flags only");
// Entry i belongs to kHandledSignals[i]. A flag holds no count, so a signal that arrives several
// times between two fast ticks is delivered once.
std::atomic<bool> gSignalRecorded[kHandledCount];

// Runs in signal context, where locking mMutex or notifying mWake could deadlock with the
// interrupted thread. It therefore stores a flag and leaves the rest to FireFastTick, which polls
// the flags.
void OnSignal(int processSignal)
{
    for (int i = 0; i < kHandledCount; ++i)
        if (kHandledSignals[i].processSignal == processSignal)
            gSignalRecorded[i].store(true);
}

struct Settings
{
    std::mutex mutex;
    std::string unitFolder = "/etc/systemd/system";
    std::string systemctl = "/usr/bin/systemctl";
    std::chrono::milliseconds installWaitStep{200};
};

// Built at first use, so the settings exist even when another static object asks for them during
// start-up.
Settings& GetSettings()
{
    static Settings settings;
    return settings;
}

// Returns a copy made under the lock, so the caller can go on using the value while another thread
// changes the setting.
template <class T> T ReadSetting(T Settings::*field)
{
    Settings& settings = GetSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.*field;
}

template <class T> void WriteSetting(T Settings::*field, T value)
{
    Settings& settings = GetSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.*field = std::move(value);
}

// Takes an unsigned byte because plain char may be signed: the bytes from 0x80 up in UTF-8 text
// would then be negative and pass for control characters.
bool IsControlCharacter(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// systemd reads ExecStart's quoted word with C escapes, expands "%"
// specifiers and "$" variables: each must stand for itself.
std::string EscapeProgramPath(const std::string& path)
{
    std::string escaped;
    for (const char c : path)
    {
        if (IsControlCharacter(static_cast<unsigned char>(c)))
            throw GSimpleException(kInvalidPathID);
        // For example /opt/50%/a$b becomes /opt/50%%/a$$b. Spaces need no escape because
        // MakeUnitText puts the path in quotes.
        switch (c)
        {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '%':
            escaped += "%%";
            break;
        case '$':
            escaped += "$$";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// A line break would end the line; "%" would name a specifier.
std::string EscapeDescription(const std::string& description)
{
    // A description is only shown to people, so a control character becomes a space here, where a
    // path would be refused: "Sync", a line break and "5%" give "Sync 5%%".
    std::string escaped;
    for (const char c : description)
    {
        if (IsControlCharacter(static_cast<unsigned char>(c)))
            escaped += ' ';
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    return escaped;
}

GPathName GetProcessPath()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0)
        throw PUNIXSystemException(errno);
    // readlink adds no terminating null and returns the number of bytes written, so the buffer is
    // cut to that length.
    path.resize(static_cast<size_t>(length));
    return GPathName::FromNativeBytes(path);
}

void SendSignal(int32_t signalID)
{
    // An exception from a receiver is logged and ends here. It would otherwise leave RunLoop and
    // keep FireFastTick from sending the remaining signals.
    try
    {
        GSignal<GEmptyMessage>::GetSignal(signalID).Send(GEmptyMessage());
    }
    catch (...)
    {
        GDump::LogCurrentException("process signal");
    }
}

std::chrono::steady_clock::time_point NextDue(std::chrono::steady_clock::time_point due,
                                              std::chrono::milliseconds period,
                                              std::chrono::steady_clock::time_point now)
{
    // A late tick fires once; the next one follows a full period later.
    due += period;
    // With a due time of 100 and a period of 10, a tick handled at 103 is next due at 110. Handled
    // at 250, it is next due at 260, and the ticks missed in between are dropped.
    return due > now ? due : now + period;
}

// Posix-spawn attributes: the child starts with no blocked signals and the
// default SIGPIPE, whatever the server set for itself.
class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&mAttributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // Only SIGPIPE needs resetting: starting a program puts caught signals back to their
        // default but keeps ignored ones ignored, and the constructor ignores SIGPIPE.
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&mAttributes, &none);
        posix_spawnattr_setsigdefault(&mAttributes, &defaults);
        // The mask and the default set above take effect only when these flags name them.
        posix_spawnattr_setflags(&mAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&mAttributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return &mAttributes; }

private:
    posix_spawnattr_t mAttributes;
};
} // namespace

PLinuxService::PLinuxService()
{
    mFastDue = mSlowDue = std::chrono::steady_clock::now();
    Listen(kQuitSignalID);
    Listen(kInterruptSignalID);
    Listen(kTerminateSignalID);

    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted go on after the handler instead of failing with EINTR in
    // code that does not expect it.
    action.sa_flags = SA_RESTART;
    for (const SignalRecord& handled : kHandledSignals)
        ::sigaction(handled.processSignal, &action, nullptr);

    // A peer that goes away must give EPIPE, not end the server.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

PLinuxService::~PLinuxService()
{
    StopListening(kTerminateSignalID);
    StopListening(kInterruptSignalID);
    StopListening(kQuitSignalID);
}

void PLinuxService::RunLoop(int /*runMode*/)
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;)
    {
        // Clearing the request limits it to one run. mStopped is never cleared, so it also ends
        // the runs that follow.
        if (mStopRunRequested)
        {
            mStopRunRequested = false;
            return;
        }
        if (mStopped)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now >= mFastDue)
        {
            mFastDue = NextDue(mFastDue, kFastTick, now);
            // Receivers may call Stop, StopRunLoop or IsStopped, which lock mMutex; holding it
            // during the send would deadlock this thread. The next due time is already stored at
            // this point.
            lock.unlock();
            FireFastTick();
            lock.lock();
            // Starts over so that a stop asked for during the tick is seen before anything else
            // fires. The fast tick is also checked first again, so it goes before a slow tick that
            // is due as well.
            continue;
        }
        if (now >= mSlowDue)
        {
            mSlowDue = NextDue(mSlowDue, kSlowTick, now);
            lock.unlock();
            GBasicFramework::SendIdleSignal();
            lock.lock();
            continue;
        }
        // Sleeps until the earlier due time or a notify from Stop or StopRunLoop. A wake-up
        // without cause does no harm, since the loop checks both flags and both times again.
        mWake.wait_until(lock, mFastDue < mSlowDue ? mFastDue : mSlowDue);
    }
}

void PLinuxService::FireFastTick()
{
    // exchange reads and clears a flag in one step, so a signal that arrives while an earlier one
    // is being sent sets it again and is delivered by a later tick.
    for (int i = 0; i < kHandledCount; ++i)
        if (gSignalRecorded[i].exchange(false))
            SendSignal(kHandledSignals[i].signalID);
    GBasicFramework::SendFastIdleSignal();
}

void PLinuxService::Stop()
{
    // The flag changes under the mutex that RunLoop holds from its check until it waits. Without
    // it, the notify could fall between the two and the loop would sleep on until the next tick.
    std::lock_guard<std::mutex> lock(mMutex);
    mStopped = true;
    mWake.notify_all();
}

bool PLinuxService::IsStopped() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStopped;
}

void PLinuxService::StopRunLoop()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStopRunRequested = true;
    mWake.notify_all();
}

void PLinuxService::Receive(int32_t signalID, const GEmptyMessage& /*message*/)
{
    if (signalID == kQuitSignalID || signalID == kInterruptSignalID || signalID == kTerminateSignalID)
        Stop();
}

bool PLinuxService::IsInstalled() const
{
    return GFileSystem::FileExistsNoThrow(GetUnitPath());
}

void PLinuxService::Install(const GString& description)
{
    Install(description, GetProcessPath());
}

void PLinuxService::Install(const GString& description, const GPathName& programPath)
{
    // A path the unit cannot carry stops the install before anything runs.
    const GBuffer unitText = MakeUnitText(description, programPath.GetNativeBytes());

    const GString name = programPath.GetName();
    // Counted before Uninstall so that the end of the old instance shows as a drop. With 2
    // processes found here, the wait below ends once 1 or none is left; if the count never drops,
    // the install goes on after 25 pauses, 5 seconds at the default step.
    const int firstCount = CountProcesses(name);
    Uninstall();
    if (firstCount > 0)
    {
        const std::chrono::milliseconds step = ReadSetting(&Settings::installWaitStep);
        int count = CountProcesses(name);
        for (int i = 0; i < kInstallWaitCount && count >= firstCount; ++i)
        {
            std::this_thread::sleep_for(step);
            count = CountProcesses(name);
        }
    }

    const GPathName unitPath = GetUnitPath();
    GAtomicFileOutStream::WriteFile(unitPath, unitText);
    {
        GExceptionContextScope context(unitPath);
        // Makes the file read-only for everyone, before systemctl is told about it.
        if (::chmod(unitPath.GetNativeBytes().c_str(), kUnitFileMode) != 0)
            throw PUNIXSystemException(errno);
    }
    // systemd works from the units it has loaded, so it must read the folder again before it
    // enables this one. "--now" also starts the service at once instead of only at the next boot.
    RunSystemctl({"daemon-reload"});
    RunSystemctl({"enable", "--now", GetUnitName()});
}

void PLinuxService::Uninstall()
{
    if (!IsInstalled())
        return;
    // The unit file must still be there while systemctl disables and stops the service; the last
    // reload makes systemd forget it. A failed command throws, so when this one fails the file
    // stays and IsInstalled remains true.
    RunSystemctl({"disable", "--now", GetUnitName()});
    GFileSystem::DeleteFile(GetUnitPath());
    RunSystemctl({"daemon-reload"});
}

void PLinuxService::SetUnitFolder(const GPathName& folder)
{
    WriteSetting(&Settings::unitFolder, folder.GetNativeBytes());
}

GPathName PLinuxService::GetUnitFolder()
{
    return GPathName::FromNativeBytes(ReadSetting(&Settings::unitFolder));
}

void PLinuxService::SetSystemctlPath(const GPathName& path)
{
    WriteSetting(&Settings::systemctl, path.GetNativeBytes());
}

GPathName PLinuxService::GetSystemctlPath()
{
    return GPathName::FromNativeBytes(ReadSetting(&Settings::systemctl));
}

void PLinuxService::SetInstallWaitStep(std::chrono::milliseconds step)
{
    WriteSetting(&Settings::installWaitStep, step);
}

std::string PLinuxService::GetServiceIdentifier()
{
    const GflApplicationInfo* info = GflApplicationInfo::GetInstance();
    if (info == nullptr || info->GetBundleIdentifier().GetLength() == 0)
        return kDefaultServiceIdentifier;
    return ToStdString(info->GetBundleIdentifier());
}

std::string PLinuxService::GetUnitName()
{
    return GetServiceIdentifier() + ".service";
}

// Put together at each call from the current folder and identifier. Uninstall finds what Install
// wrote only while both are unchanged, so set the folder before either is used.
GPathName PLinuxService::GetUnitPath()
{
    return GPathName::FromNativeBytes(ReadSetting(&Settings::unitFolder) + "/" + GetUnitName());
}

GBuffer PLinuxService::MakeUnitText(const GString& description, const std::string& programPath)
{
    std::string text = "[Unit]\n";
    // An empty description leaves the whole line out.
    if (!description.IsEmpty())
        text +=
            "Description=" + EscapeDescription(ToStdString(description, GUTF8Encoding::GetInstance())) + "\n";
    text += "\n[Service]\n";
    text += "ExecStart=\"" + EscapeProgramPath(programPath) + "\" -service\n";
    // systemctl stop then sends SIGINT, one of the signals OnSignal records, so the service ends
    // through its run loop.
    text += "KillSignal=SIGINT\n";
    text += "\n[Install]\n";
    text += "WantedBy=multi-user.target\n";
    return ToGBuffer(text);
}

void PLinuxService::RunSystemctl(const std::vector<std::string>& arguments)
{
    const std::string program = GetSystemctlPath().GetNativeBytes();
    std::string commandLine = program;
    std::vector<char*> argv;
    // argv holds pointers into program and the caller's arguments, not copies; both must stay
    // unchanged until the spawn has returned.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
    {
        commandLine += " " + argument;
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const GString context = GString::FromUTF8(commandLine.c_str());
    GExceptionContextScope scope(context);

    // The command writes to our output; what we wrote comes first.
    std::fflush(nullptr);
    const SpawnAttributes attributes;
    pid_t child = 0;
    const int error = ::posix_spawn(&child, program.c_str(), nullptr, attributes.Get(), argv.data(), environ);
    // posix_spawn returns its error number, so errno is not read here.
    if (error != 0)
        throw PUNIXSystemException(error);
    int status = 0;
    // Waiting keeps the callers' commands in order, as the reload must be over before the enable
    // starts. It also collects the child, which would otherwise remain as a zombie.
    if (PUNIXRetry(::waitpid, child, &status, 0) < 0)
        throw PUNIXSystemException(errno);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    // An exit status of 5 is reported as "5", an end by signal 9 as "signal 9".
    const std::string code = WIFEXITED(status) ? std::to_string(WEXITSTATUS(status))
                                               : "signal " + std::to_string(WTERMSIG(status));
    throw GLngException(kApplicationErrorID, GString(code.c_str()));
}

// Without process information, or when the search throws, the count is 0. Install then skips or
// ends its wait instead of failing.
int PLinuxService::CountProcesses(const GString& name)
{
    GProcessInfo* info = GProcessInfo::GetInstance();
    if (info == nullptr)
        return 0;
    try
    {
        GTable<int> ids;
        info->FindProcessIDs(name, ids, false);
        return ids.GetCount();
    }
    catch (const GException&)
    {
        return 0;
    }
}
