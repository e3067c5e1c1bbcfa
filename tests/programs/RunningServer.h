#pragma once

// The built server program as a child process on free loopback ports, for
// tests of the whole program: its output is read all the time (so a chatty
// log never blocks it) and every wait is bounded.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace e2e
{

// Long enough for a loaded sanitizer build; a test that hits it fails.
inline constexpr std::chrono::milliseconds kBound{60000};

// The text the server writes when both services and the detection run.
inline constexpr const char* kStartupComplete = " Quarlex Corvane Server startup complete";
inline constexpr const char* kStopSignal = " Quarlex Corvane server received stop signal...";

// The synchronisation service's namespace and prefix, for raw requests.
inline constexpr const char* kSyncURI = "http://www.velmora.com/QCSynchronize";
inline constexpr const char* kSyncPrefix = "GCVC";

// Why the program cannot run as the user here with its files in the folder;
// empty when it can. Only root changes user, and the user must reach the
// folder and the temporary folder that the program is copied to.
std::string WhyNotAsUser(int user, const std::string& folder);

// Why the program cannot be given a machine folder here (Options::
// mMachineFolder); empty when it can. The mount takes root with the right to
// make namespaces, which a container may withhold.
std::string WhyNoMachineFolder();

class RunningServer
{
public:
    struct Options
    {
        // The shared preferences folder ("-zvk_GlobalSharedVelmoraPreferences").
        std::string mPreferencesFolder;
        // Run the program as this user (and its group) instead of ours; only
        // root can. -1 keeps ours. The build may lie in a folder that user
        // cannot reach (a clone in a private folder), so the program, the kit
        // and Resources/ are run from a copy in a temporary folder then.
        int mUser = -1;
        // Further arguments after the usual ones.
        std::vector<std::string> mExtraArguments;
        // A folder the program sees in place of /var/lib, where it reads its
        // machine preferences; mounted in a namespace of its own, so only
        // root can. Empty keeps the machine's.
        std::string mMachineFolder = {};
    };

    // Picks free ports for both services and starts the program with
    // "-ds -dl 5"; Start waits for it to report that it runs.
    explicit RunningServer(Options options);
    // Kills and reaps a program that still runs.
    ~RunningServer();
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    // True once the program reported startup; false when it ended or the
    // bound passed first (the output says why).
    bool Start();

    int GetManagementPort() const { return mManagementPort; }
    int GetSyncPort() const { return mSyncPort; }
    // "http://127.0.0.1:<port>" of each service, for the projects' proxies.
    std::string GetManagementEndpoint() const
    {
        return "http://127.0.0.1:" + std::to_string(mManagementPort);
    }
    std::string GetSyncEndpoint() const { return "http://127.0.0.1:" + std::to_string(mSyncPort); }
    pid_t GetPid() const { return mPid; }
    // "<preferences folder>/Quarlex Corvane", where the server keeps its files.
    std::string GetDataFolder() const;

    // Everything written so far to standard output and error.
    std::string GetOutput() const;
    // Waits until the output holds the text, from offset on.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds bound = kBound,
                       size_t offset = 0) const;
    // Waits for count more occurrences of the text from offset on; offset
    // ends after the last one found.
    bool WaitForOutputCount(const std::string& text, int count, size_t& offset,
                            std::chrono::milliseconds bound = kBound) const;
    // How much output there is now; an offset for WaitForOutput.
    size_t GetOutputSize() const;

    // Sends a signal to the program.
    void Signal(int signalNumber) const;
    // Waits for the program's end; false when the bound passed first. status
    // gets the exit code, or 128 + the signal that ended it.
    bool WaitForExit(int& status, std::chrono::milliseconds bound = kBound);

    // A raw SOAP request to the synchronisation service: the body content is
    // wrapped in an envelope and posted; the whole HTTP answer comes back.
    std::string PostSync(const std::string& bodyContent) const;
    // Any bytes to the synchronisation port; what came back until it closed.
    std::string SendSync(const std::string& bytes) const;

private:
    void ReadOutput(int descriptor);
    // The program's path for mOptions.mUser: the built one, or a copy that
    // user reaches; empty, with the reason in the output, when none could be
    // made.
    std::string ProgramForUser();

    Options mOptions;
    // The copy of the program for another user; removed with the object.
    std::string mCopyFolder;
    int mManagementPort = 0;
    int mSyncPort = 0;
    pid_t mPid = -1;
    bool mReaped = false;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::string mOutput;
    bool mOutputEnded = false;
    std::thread mReader;
};

} // namespace e2e
