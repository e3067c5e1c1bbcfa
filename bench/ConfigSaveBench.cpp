// Saving the settings database of 1,000 groups (re-read the file, merge,
// atomic rewrite) against writing the same bytes with the C library (fwrite,
// fsync, rename). The file lives in the build tree, beside the program. The
// ratio of the two is printed at the end of the run.

#include "foundation/files/GPathName.h"
#include "foundation/startup/GBasicFramework.h"
#include "server/settings/GCVTSettingsManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int kGroups = 1000;

// A list is kept as one quoted string, so its line feeds and inner quotes are written as backslash
// escapes, and the value stays on a single line of the file. The entry goes in as it is and must
// hold no quote or backslash of its own.
std::string ListValue(const std::string& entry)
{
    return "\"#BEGINTABLE\\n\\\"" + entry + "\\\"\\n#ENDTABLE\\n\"";
}

std::string Identifier(int index)
{
    // Room for 32 hex digits and the terminating zero. The digits count from 1, so index 9 gives
    // an id ending in 0a.
    char id[33];
    std::snprintf(id, sizeof id, "%032x", index + 1);
    return id;
}

// A database with varied groups, written as a server would write it.
std::string ConfigText()
{
    std::string text = "#BEGINCONFIG\n";
    for (int i = 0; i < kGroups; ++i)
    {
        text += "\n\"Group:" + Identifier(i) + "\"\n#BEGINDICT\n";
        text += "\"GroupName\" " + ListValue("Group number " + std::to_string(i)) + "\n";
        text += "\"IncludeOption\" " + ListValue(i % 2 == 0 ? "Everybody" : "These Users and Groups") + "\n";
        // The remainder keeps both references inside the database: group 999 includes group 0 and
        // excludes group 6.
        text += "\"IncludeGroups\" " + ListValue(Identifier((i + 1) % kGroups)) + "\n";
        text += "\"ExcludeGroups\" " + ListValue(Identifier((i + 7) % kGroups)) + "\n";
        text += "\"PresetPaths\" " + ListValue("/srv/presets/department " + std::to_string(i)) + "\n";
        text += "\"PresetTypes\" " + ListValue("PreflightProfiles") + "\n";
        text += "#ENDDICT\n";
    }
    text += "\n\"Preferences\"\n#BEGINDICT\n\"WatchDatabases\" \"true\"\n\"WatchDatabasesInterval\" \"5\"\n"
            "\"CleanConnections\" \"true\"\n\"CleanConnectionsInterval\" \"12\"\n#ENDDICT\n\n#ENDCONFIG\n";
    return text;
}

class Workspace
{
public:
    Workspace()
    {
        GBasicFramework::Initialize();
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        // mkdtemp replaces the six X's in place, so the pattern must be writable and names the
        // folder only after the call.
        std::string pattern = (program.parent_path() / "config-save-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mFolder = pattern;
        mConfig = mFolder + "/QuarlexCorvane_1.config";
        // The unnamed stream closes at the end of the statement, so the text is written out before
        // the manager is made.
        std::ofstream(mConfig, std::ios::binary) << ConfigText();
        mManager = std::make_unique<GCVTSettingsManager>(GPathName(mConfig.c_str()));
        // One save so both sides write exactly the bytes the manager writes.
        Save();
        std::ifstream in(mConfig, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        mBytes = bytes.str();
    }
    ~Workspace()
    {
        // The manager is released by hand because members are destroyed only after this body, when
        // the framework is already terminated.
        mManager.reset();
        std::filesystem::remove_all(mFolder);
        GBasicFramework::Terminate();
    }

    void Save()
    {
        // Sets back the preferences just read, so repeated saves leave the settings as they were.
        GCVTPreferences preferences;
        mManager->GetPreferences(preferences);
        mManager->SetPreferences(preferences);
    }

    void WriteReference()
    {
        // The temporary file lies in the same folder because rename can replace the old file in
        // one step only within a file system. fflush comes before fsync, which reaches only what
        // the C library has already handed to the kernel.
        const std::string temporary = mConfig + ".tmp";
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr)
            std::abort();
        std::fwrite(mBytes.data(), 1, mBytes.size(), file);
        std::fflush(file);
        ::fsync(::fileno(file));
        std::fclose(file);
        std::rename(temporary.c_str(), mConfig.c_str());
    }

    size_t Size() const { return mBytes.size(); }

private:
    std::string mFolder;
    std::string mConfig;
    // The file as the first save left it, never read again: the reference writes these bytes, and
    // both sides report their throughput by this size.
    std::string mBytes;
    std::unique_ptr<GCVTSettingsManager> mManager;
};

// Built on the first call, which each benchmark makes before Measure starts its clock, so the
// set-up is not timed.
Workspace& Shared()
{
    static Workspace workspace;
    return workspace;
}

// Mean seconds per save of each side, for the ratio printed at the end.
struct Tally
{
    // Zero means that the side has not run, and then no ratio is printed. Means of 0.010 and 0.004
    // seconds print 2.50.
    double ours = 0;
    double reference = 0;
    ~Tally()
    {
        if (ours > 0 && reference > 0)
            std::printf("ConfigSave ratio ours/reference: %.2f (goal <= 5)\n", ours / reference);
    }
} gTally;

// Times the whole loop with a clock of its own and divides by the iterations, which gives the mean
// that the ratio needs apart from the library's report.
template <class Work> double Measure(benchmark::State& state, Work work)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        work();
    const std::chrono::duration<double> spent = Clock::now() - start;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Shared().Size()));
    return spent.count() / static_cast<double>(state.iterations());
}

void ConfigSaveOurs(benchmark::State& state)
{
    Workspace& workspace = Shared();
    // Assigned, not added: the library may call this several times while it settles on an
    // iteration count, and the last call's mean is the one kept.
    gTally.ours = Measure(state, [&] { workspace.Save(); });
}

void ConfigSaveReference(benchmark::State& state)
{
    Workspace& workspace = Shared();
    gTally.reference = Measure(state, [&] { workspace.WriteReference(); });
}
} // namespace

BENCHMARK(ConfigSaveOurs)->Name("ConfigSave/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ConfigSaveReference)->Name("ConfigSave/reference")->Unit(benchmark::kMillisecond);
