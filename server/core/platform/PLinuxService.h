#pragma once

// The Linux part of the service wrapper: the main thread's run loop with the
// foundation's two periodic signals, stopping on SIGINT, SIGQUIT and SIGTERM,
// and installing the server as a systemd unit.

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/text/GString.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class GBuffer;
class GPathName;

class PLinuxService : private GReceiver<GEmptyMessage>
{
public:
    // The signal IDs that stand for the process signals.
    enum
    {
        kQuitSignalID = 3001,      // SIGQUIT
        kInterruptSignalID = 3002, // SIGINT
        kTerminateSignalID = 3003  // SIGTERM
    };

    // The fast tick fires signal 101 and delivers recorded process signals;
    // the slow tick fires signal 100.
    static constexpr std::chrono::milliseconds kFastTick{10};
    static constexpr std::chrono::milliseconds kSlowTick{1000};

    // Installs the process-signal handlers (the previous ones are not kept)
    // and ignores SIGPIPE; both ticks are first due now.
    PLinuxService();
    // The handlers stay installed; a later signal only sets its record.
    ~PLinuxService() override;

    // Turns the calling thread's loop until the stop flag is set or
    // StopRunLoop asks this run to end. The mode does not change what it does.
    void RunLoop(int runMode);
    // Sets the stop flag for good: the current run and every later one end at
    // once. Any thread.
    void Stop();
    bool IsStopped() const;
    // Ends the current run, or the next one when none is turning. Any thread.
    void StopRunLoop();

    // Whether the unit file exists.
    bool IsInstalled() const;
    // Writes the unit for the running program and enables and starts it.
    void Install(const GString& description);
    // The same for another program path.
    void Install(const GString& description, const GPathName& programPath);
    // Disables and stops the unit and deletes its file, when it exists.
    void Uninstall();

    // Process-wide settings (tests point them elsewhere).
    static void SetUnitFolder(const GPathName& folder); // "/etc/systemd/system"
    static GPathName GetUnitFolder();
    static void SetSystemctlPath(const GPathName& path); // "/usr/bin/systemctl"
    static GPathName GetSystemctlPath();
    // Pause between two counts while an install waits for an old instance
    // to end (25 pauses at most); 0.2 s.
    static void SetInstallWaitStep(std::chrono::milliseconds step);

    // The application record's bundle identifier, else the server's own.
    static std::string GetServiceIdentifier();
    // "<identifier>.service"
    static std::string GetUnitName();
    static GPathName GetUnitPath();
    // The unit file's bytes for the description and the program's native
    // path. A control character in the path throws 40068 "Invalid path".
    static GBuffer MakeUnitText(const GString& description, const std::string& programPath);

private:
    void Receive(int32_t signalID, const GEmptyMessage& message) override;
    void FireFastTick();

    static void RunSystemctl(const std::vector<std::string>& arguments);
    static int CountProcesses(const GString& name);

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopped = false;
    bool mStopRunRequested = false;
    std::chrono::steady_clock::time_point mFastDue;
    std::chrono::steady_clock::time_point mSlowDue;
};
