// Finding, loading and binding the component kit.

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/binding/GNKitBinding.h"
#include "network/binding/GNKitCalls.h"
#include "network/binding/UDP.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"
#include "network/errors/GNMessageTables.h"
#include "support/NetworkTestSupport.h"

#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

using network_test::Utf8;

namespace
{
// Checks how the network layer finds the component kit, loads it and looks up its entry points by
// component and function. The loaded library is state of the whole process: a load fills the
// lookup, an unload empties it, and the UDP class and the free call functions depend on it. The
// fixture therefore unloads after each test. The tests use a library with the full set of names,
// one with some names missing, and the kit beside the test program. The last test looks at the kit
// from outside, through its exported symbols.
constexpr int kApplicationFolderID = -5;

class GNKitBindingTest : public ::testing::Test
{
protected:
    // Runs after mFoundation is built, so the framework is up when the messages are registered.
    // ThrownID compares message text and needs them.
    GNKitBindingTest() { RegisterNetworkMessages(); }
    // Runs before mFoundation is destroyed, so the library goes while the framework is still up.
    ~GNKitBindingTest() override { GNUnloadKitLibrary(); }

    static std::string Path(const GPathName& path) { return Utf8(path.GetNativePath()); }

    // The ID of the GNException that the call throws, 0 when none.
    template <class Call> static int ThrownID(Call&& call)
    {
        try
        {
            call();
        }
        catch (const GNException& exception)
        {
            // Checked here for all callers: the text names the library file, whichever path was
            // tried.
            EXPECT_EQ("Failed to load libgnkit.so", Utf8(exception.GetMessageText()));
            return exception.GetMessageID();
        }
        return 0;
    }

    GBasicFramework mFoundation;
};
} // namespace

TEST_F(GNKitBindingTest, LibraryPaths)
{
    const GPathName programFolder = GFileSystem::GetSpecialFolder(kApplicationFolderID).GetParent();
    EXPECT_EQ(Path(programFolder) + "/libgnkit.so", Path(GNKitLibraryPath(GPathName(), false)));
    // The flag chooses only the file name, here the ssh library; the folder is found the same way.
    EXPECT_EQ(Path(programFolder) + "/libgnkitssh.so", Path(GNKitLibraryPath(GPathName(), true)));
    // The kit lies beside the test program.
    EXPECT_TRUE(GFileSystem::FileExistsNoThrow(GNKitLibraryPath(GPathName(), false)));

    ScratchFolder scratch;
    EXPECT_EQ(scratch / "libgnkit.so", Path(GNKitLibraryPath(GPathName(scratch.Path().c_str()), false)));
    // The path is put together without looking for the folder, so a missing folder shows up only
    // when the library is loaded.
    EXPECT_EQ(scratch / "missing/libgnkitssh.so",
              Path(GNKitLibraryPath(GPathName((scratch / "missing").c_str()), true)));
    // A folder that names a file is the library itself.
    EXPECT_EQ(QC_FULL_KIT_PATH, Path(GNKitLibraryPath(GPathName(QC_FULL_KIT_PATH), false)));
    // With a file given as the folder the ssh flag has no effect, since there is no name left to
    // choose.
    EXPECT_EQ(QC_FULL_KIT_PATH, Path(GNKitLibraryPath(GPathName(QC_FULL_KIT_PATH), true)));
}

TEST_F(GNKitBindingTest, MissingOrRelativeLibraryFailsToLoad)
{
    ScratchFolder scratch;
    EXPECT_EQ(kGNMsgKitLoadFailed,
              ThrownID([&] { GNLoadKitLibrary(GPathName((scratch / "missing").c_str())); }));
    // This folder exists but holds no library; the case before has no folder at all. Both give the
    // same message ID.
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([&] { GNLoadKitLibrary(GPathName(scratch.Path().c_str())); }));
    // Relative names are never handed to the loader's search.
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([&] { GNLoadKitLibrary(GPathName("libgnkit.so")); }));
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([&] { GNLoadKitLibrary(GPathName("bin")); }));
    // Nothing is bound after a failed load.
    EXPECT_EQ(nullptr, GNKitEntryPoint(GNKitComponent::kUDP, GNKitFunction::kCreate));
    // The constructor already needs the kit, so no UDP object exists without a loaded library.
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([] { UDP udp; }));
}

TEST_F(GNKitBindingTest, FullLibraryBindsEveryTableName)
{
    GNLoadKitLibrary(GPathName(QC_FULL_KIT_PATH));
    // Counts the listed pairs; the rows below add up to 92. The comparison in the loop would pass
    // for a name missing from both the table and the lookup, but the sum would not.
    int bound = 0;
    for (int c = 0; c < static_cast<int>(GNKitComponent::kCount); ++c)
    {
        for (int f = 0; f < static_cast<int>(GNKitFunction::kCount); ++f)
        {
            const auto component = static_cast<GNKitComponent>(c);
            const auto function = static_cast<GNKitFunction>(f);
            const bool listed = GNKitComponentHasFunction(component, function);
            // Works in both directions: a listed pair must have an address, and a pair that is not
            // listed must have none.
            EXPECT_EQ(listed, GNKitEntryPoint(component, function) != nullptr)
                << GNKitComponentName(component) << "_" << GNKitFunctionName(function);
            bound += listed ? 1 : 0;
        }
    }
    // The twelve rows of the binding table.
    EXPECT_EQ(7 + 9 + 6 + 9 + 9 + 9 + 6 + 6 + 7 + 6 + 9 + 9, bound);
    EXPECT_NE(nullptr, GNKitEvtStrEntryPoint());
    EXPECT_TRUE(GNKitComponentHasFunction(GNKitComponent::kUDP, GNKitFunction::kGetLastError));
    EXPECT_FALSE(GNKitComponentHasFunction(GNKitComponent::kUDP, GNKitFunction::kGetLastErrorCode));
    EXPECT_STREQ("WSServer", GNKitComponentName(GNKitComponent::kWSServer));

    GNUnloadKitLibrary();
    // The lookup gives null after the unload instead of an address in a library that is gone.
    EXPECT_EQ(nullptr, GNKitEntryPoint(GNKitComponent::kUDP, GNKitFunction::kCreate));
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([] { GNKitUDPCreate(nullptr, nullptr, "", 0); }));
}

TEST_F(GNKitBindingTest, MissingNamesFailOnlyWhenCalled)
{
    // Loading succeeds although names are missing; each gap shows only when its function is
    // called.
    GNLoadKitLibrary(GPathName(QC_PARTIAL_KIT_PATH));
    EXPECT_NE(nullptr, GNKitEntryPoint(GNKitComponent::kUDP, GNKitFunction::kCreate));
    EXPECT_EQ(nullptr, GNKitEntryPoint(GNKitComponent::kUDP, GNKitFunction::kDo));
    EXPECT_EQ(nullptr, GNKitEvtStrEntryPoint());

    // Held by pointer so that the test decides when the destructor runs and can watch it for
    // exceptions.
    std::unique_ptr<UDP> udp;
    ASSERT_NO_THROW(udp = std::make_unique<UDP>());
    // The object is usable as far as its names are bound: these two calls work, and the ones after
    // them fail.
    EXPECT_FALSE(udp->IsActive());
    EXPECT_EQ(0, udp->SetRemotePort(1));
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([&] { udp->DoEvents(); }));
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([&] { udp->GetLastError(); }));
    EXPECT_EQ(kGNMsgKitLoadFailed, ThrownID([] { GNKitEvtStr(nullptr, 0, nullptr, 1); }));
    // An unbound Destroy does nothing.
    EXPECT_NO_THROW(udp.reset());
}

TEST_F(GNKitBindingTest, TwoUnloadsCloseOnce)
{
    // Our own reference: the library stays loaded as long as the layer
    // closes only its own.
    void* ours = dlopen(QC_FULL_KIT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, ours);
    GNLoadKitLibrary(GPathName(QC_FULL_KIT_PATH));
    // The loader counts references: one is ours and one the layer's. The first unload gives back
    // the layer's, and a second close would take ours and unload the library.
    GNUnloadKitLibrary();
    GNUnloadKitLibrary();
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so this asks without
    // loading it again.
    void* still = dlopen(QC_FULL_KIT_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    EXPECT_NE(nullptr, still);
    // That handle counts as a reference too. Left open, it would keep the library loaded and break
    // the check for null below.
    if (still != nullptr)
        dlclose(still);
    dlclose(ours);
    EXPECT_EQ(nullptr, dlopen(QC_FULL_KIT_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD));
    // An unload without a load does nothing.
    EXPECT_NO_THROW(GNUnloadKitLibrary());
}

TEST_F(GNKitBindingTest, KitLoadsAndBindsItsUDPComponent)
{
    // An empty folder means the kit beside the test program.
    GNLoadKitLibrary(GPathName());
    for (GNKitFunction function : {GNKitFunction::kCreate, GNKitFunction::kDestroy, GNKitFunction::kGet,
                                   GNKitFunction::kSet, GNKitFunction::kDo, GNKitFunction::kGetLastError})
        EXPECT_NE(nullptr, GNKitEntryPoint(GNKitComponent::kUDP, function)) << GNKitFunctionName(function);
    EXPECT_NE(nullptr, GNKitEvtStrEntryPoint());
    char text[] = "event text";
    // Compares pointers, not text: the kit must hand back the very buffer it was given.
    EXPECT_EQ(text, GNKitEvtStr(text, 0, nullptr, 1));
}

TEST(GNKitExportsTest, KitExportsOnlyItsEntryPoints)
{
    // Restricted to defined dynamic symbols, so functions that the kit imports from other
    // libraries are not listed.
    const std::string command = std::string("nm -D --defined-only '") + QC_GNKIT_PATH + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string listing;
    char chunk[4096];
    size_t read = 0;
    // Reads to the end before closing, so that nm can write its whole list and its exit status
    // means something.
    while ((read = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        listing.append(chunk, read);
    ASSERT_EQ(0, pclose(pipe));
    std::istringstream lines(listing);
    std::string line;
    int symbols = 0;
    while (std::getline(lines, line))
    {
        // The name is the last field of a line such as "address T name". Without a blank, npos + 1
        // wraps to 0 and the whole line is taken.
        const std::string name = line.substr(line.find_last_of(' ') + 1);
        EXPECT_EQ(0u, name.rfind("GNKit_", 0)) << line;
        ++symbols;
    }
    // An empty listing would pass the loop without a single check.
    EXPECT_GT(symbols, 0);
}
