// How preset files leave the server: opened once beneath their preset
// folder, never through a link that leaves it, and bounded in size; for a
// client's request and for a push alike.

#include "server/clients/GCVTPushDifference.h"
#include "server/clients/GCVTServedFile.h"
#include "server/clients/GCVTSubscriptions.h"
#include "server/presets/PresetFolderContainment.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/ExceptionTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/app/GCVToolsLayer.h"
#include "server/digest/GCVCFileFacts.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/digest/MD5.h"
#include "server/presets/GCVCPresetFile.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"
#include "support/LinkSwapper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using string_test::FromUtf8;

// Swapping and reading are not synchronised, so many rounds are needed to meet the moments between
// looking at a name and opening it.
constexpr int kSwapRounds = 3000;

GPathName Path(const std::string& text)
{
    return GPathName(FromUtf8(text));
}

void WriteFile(const std::string& path, const std::string& contents)
{
    // The stream is a temporary, so the file is written and closed when the statement ends and can
    // be read by the next one. Earlier contents are dropped.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

std::string Resolved(const std::string& path)
{
    // With a null buffer realpath allocates the result, which is freed here once copied. It gives
    // null for a path that cannot be resolved; the result is then empty, and free accepts the
    // null.
    char* resolved = ::realpath(path.c_str(), nullptr);
    std::string text = resolved != nullptr ? resolved : "";
    std::free(resolved);
    return text;
}

// What an open gave: the result and, when opened, the contents.
std::string OpenText(const std::string& folder, const std::string& relative)
{
    PresetFolderFile file;
    // Every result other than kOpened returns a word of its own, so that one table can list words
    // and file contents side by side.
    switch (file.Open(folder, relative))
    {
    case PresetOpenResult::kOutside:
        return "outside";
    case PresetOpenResult::kMissing:
        return "missing";
    case PresetOpenResult::kNotRegularFile:
        return "not a file";
    case PresetOpenResult::kOpened:
        break;
    }
    std::string contents;
    char piece[256];
    // Reads in pieces of at most 256 bytes until Read gives 0, so contents of any length are put
    // together.
    while (const size_t got = file.Read(piece, sizeof(piece)))
        contents.append(piece, got);
    return contents;
}

std::string ResolutionName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Kernel" : "OwnWalk";
}

// Both ways of resolving: the kernel's beneath the folder, and the walk of
// our own that kernels without it use.
class PresetFolderFileTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The switch is static, so it outlives the test object; TearDown sets it back to true even
        // after a failed test.
        PresetFolderFile::SetKernelResolution(GetParam());
        ASSERT_EQ(0, ::mkdir(mFolder.c_str(), 0700));
        ASSERT_EQ(0, ::mkdir((mFolder + "/sub").c_str(), 0700));
        // This file lies beside the preset folder, not in it, so "../outside.val" seen from the
        // folder leads to it.
        WriteFile(mScratch / "outside.val", "outside");
        WriteFile(mFolder + "/a.val", "inside");
        WriteFile(mFolder + "/sub/b.val", "deep");
    }
    void TearDown() override { PresetFolderFile::SetKernelResolution(true); }

    void Link(const std::string& target, const std::string& name)
    {
        // The target is stored as given and is not checked, so a link may lead nowhere or to
        // itself. A relative target is resolved from the folder the link lies in.
        ASSERT_EQ(0, ::symlink(target.c_str(), (mFolder + "/" + name).c_str())) << name;
    }

    ScratchFolder mScratch;
    std::string mFolder = mScratch / "Presets";
};

TEST_P(PresetFolderFileTest, LinksAreFollowedOnlyWhileTheyStayInTheFolder)
{
    Link("a.val", "relative.val");
    Link("sub/../a.val", "climbing.val");
    Link(mFolder + "/a.val", "absolute.val");
    // The resolved spelling of the folder differs from mFolder when a folder above it is a link.
    // Absolute targets count as inside by either spelling.
    Link(Resolved(mFolder) + "/sub/b.val", "resolved.val");
    Link("sub", "inner");
    Link("relative.val", "chain.val");
    Link(mScratch / "outside.val", "out-absolute.val");
    Link("../outside.val", "out-relative.val");
    Link("sub/../../outside.val", "out-climbing.val");
    Link(mScratch.Path(), "outer");
    // A link to itself has no file at its end, and the row below expects it to count as missing
    // rather than as outside.
    Link("loop.val", "loop.val");
    Link("/", "root");
    // Opening a pipe for reading normally waits for a writer, and there is none here. The row for
    // it therefore also shows that Open does not hang.
    ASSERT_EQ(0, ::mkfifo((mFolder + "/pipe.val").c_str(), 0600));

    // What counts is each step of the way and not only its end: "sub/../a.val" stays inside, while
    // "../Presets/a.val" is outside although it comes back to a file of the folder. A trailing
    // slash asks for a folder, so "a.val/" is missing and "sub/" is found but is no file.
    const struct
    {
        const char* relative;
        // Either the contents of the file reached or the word OpenText gives for a failed open.
        const char* result;
    } rows[] = {
        {"a.val", "inside"},
        {"sub/b.val", "deep"},
        {"./sub//b.val", "deep"},
        {"sub/../a.val", "inside"},
        {"relative.val", "inside"},
        {"climbing.val", "inside"},
        {"absolute.val", "inside"},
        {"resolved.val", "deep"},
        {"inner/b.val", "deep"},
        {"inner/../a.val", "inside"},
        {"chain.val", "inside"},
        {"out-absolute.val", "outside"},
        {"out-relative.val", "outside"},
        {"out-climbing.val", "outside"},
        {"outer/outside.val", "outside"},
        {"root/etc/passwd", "outside"},
        {"../outside.val", "outside"},
        {"sub/../../outside.val", "outside"},
        {"../Presets/a.val", "outside"},
        {"missing.val", "missing"},
        {"a.val/", "missing"},
        {"sub/missing/b.val", "missing"},
        {"loop.val", "missing"},
        {"pipe.val", "not a file"},
        {"sub", "not a file"},
        {"sub/", "not a file"},
        {".", "not a file"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.result, OpenText(mFolder, row.relative)) << row.relative;
}

TEST_P(PresetFolderFileTest, TheFolderMayBeNamedThroughALinkOrBeAFileItself)
{
    // A second name for the same folder. The absolute link below that is written with this name is
    // inside only when the folder is opened by it.
    const std::string named = mScratch / "Named";
    ASSERT_EQ(0, ::symlink(mFolder.c_str(), named.c_str()));
    Link(mFolder + "/a.val", "absolute.val");
    Link(named + "/sub/b.val", "by-name.val");
    EXPECT_EQ("inside", OpenText(named, "a.val"));
    EXPECT_EQ("inside", OpenText(named, "absolute.val"));
    EXPECT_EQ("deep", OpenText(named, "by-name.val"));
    // An absolute link counts as inside by the folder's own names only: a
    // path through some other link is not looked up.
    EXPECT_EQ("outside", OpenText(mFolder, "by-name.val"));

    // With an empty relative name the folder's path is itself the thing to open: a regular file is
    // read, and a real folder is not a file.
    EXPECT_EQ("inside", OpenText(mFolder + "/a.val", ""));
    EXPECT_EQ("not a file", OpenText(mFolder, ""));
    // A folder that does not exist counts as missing, not as outside.
    EXPECT_EQ("missing", OpenText(mScratch / "gone", "a.val"));
}

INSTANTIATE_TEST_SUITE_P(Resolution, PresetFolderFileTest, ::testing::Values(true, false), ResolutionName);

class ServedFileTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        RegisterManagementMessages();
        // The manager is created through the layer, which exists by now because mLayer is a
        // member. The group added below needs the manager.
        GCVToolsLayer::CreateSettingsManager(Path(mScratch / "QuarlexCorvane_1.config"));
        ::mkdir(mFolder.c_str(), 0700);
        WriteFile(mOutside, "outside secret");

        // The group exports mFolder and nothing else. mOutside therefore belongs to no group,
        // which is what the refusals with kMsgNoGroupExportsFile rest on.
        GCVTGroupInfo group{GString()};
        group.SetGroupName(GString("Everybody"));
        group.SetIncludeOption(0);
        GTable<GString> paths;
        paths.Append(FromUtf8(mFolder));
        group.SetDatabasePaths(paths);
        GString id;
        GCVToolsLayer::GetSettingsManager()->AddGroup(group, id);
    }
    // The limit holds for the whole process, so a test that lowers it must not pass it on to the
    // next.
    void TearDown() override { SetServedFileLimit(kDefaultServedFileLimit); }

    static GCVTSettingsManager& Settings() { return *GCVToolsLayer::GetSettingsManager(); }

    GCVCPresetFile Preset(const std::string& name) const
    {
        // Only names are put together here and the disk is not touched, so a preset can be
        // described that is missing, a pipe or a link. The digest is a filler of 16 bytes that
        // matches no contents.
        return GCVCPresetFile{nullptr, Path(mFolder + "/" + name), Path(name), GBuffer("0123456789abcdef")};
    }

    // A push that attaches the file.
    GCVTPush PushOf(const std::string& name) const
    {
        GTable<GCVCPresetFile> after;
        after.Append(Preset(name));
        GCVTPush push;
        // The state before is empty and the one after holds the file, so the file counts as new
        // and is attached. Its contents are read later, by ReadAttachments.
        ComputePush(GTable<GCVCPresetFile>(), after, 5, false, push);
        return push;
    }

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    std::string mFolder = mScratch / "Presets";
    std::string mOutside = mScratch / "outside.val";
    // Declared after mScratch, so that the layer is destroyed before the scratch folder it was
    // given its settings path in.
    GCVToolsLayer mLayer{GPathName(), true, GPathName()};
};

TEST_F(ServedFileTest, ARequestedFileIsAnsweredAsHexadecimalText)
{
    // The length is given because the contents begin with a zero byte, at which a plain C string
    // would end.
    WriteFile(mFolder + "/three.val", std::string("\x00\xab\x10", 3));
    std::string hex = "stale";
    ReadDistributedFileHex(Settings(), Preset("three.val"), hex);
    // Each byte becomes two lowercase digits, with the leading zero kept, and a '>' closes the
    // text: 00, ab, 10 give "00ab10>". The earlier "stale" is gone, so the text is replaced and
    // not appended to.
    EXPECT_EQ("00ab10>", hex);

    WriteFile(mFolder + "/empty.val", "");
    // The text of the first file is still in hex, so this also shows that an empty file replaces
    // it and leaves the end mark alone.
    ReadDistributedFileHex(Settings(), Preset("empty.val"), hex);
    EXPECT_EQ(">", hex);

    ASSERT_EQ(0, ::symlink(mOutside.c_str(), (mFolder + "/out.val").c_str()));
    ASSERT_EQ(0, ::mkfifo((mFolder + "/pipe.val").c_str(), 0600));
    // A link that leaves the folder is refused with the same message as a file no group exports,
    // while the pipe and the missing file below are both reported as not found.
    EXPECT_EQ(kMsgNoGroupExportsFile,
              ThrownMessageID([&] { ReadDistributedFileHex(Settings(), Preset("out.val"), hex); }));
    EXPECT_EQ(GMessageID::kNotFound,
              ThrownMessageID([&] { ReadDistributedFileHex(Settings(), Preset("pipe.val"), hex); }));
    EXPECT_EQ(GMessageID::kNotFound,
              ThrownMessageID([&] { ReadDistributedFileHex(Settings(), Preset("gone.val"), hex); }));
    // This file exists and is a regular one, but its full path lies in no exported folder, so it
    // is refused without a link being involved.
    const GCVCPresetFile elsewhere{nullptr, Path(mOutside), Path("outside.val"), GBuffer()};
    EXPECT_EQ(kMsgNoGroupExportsFile,
              ThrownMessageID([&] { ReadDistributedFileHex(Settings(), elsewhere, hex); }));
}

TEST_F(ServedFileTest, AFileBeyondTheBoundIsRefusedForARequestAndForAPush)
{
    // The bound itself is still allowed: with a limit of 8, a file of 8 bytes is served and one of
    // 9 bytes is refused.
    SetServedFileLimit(8);
    WriteFile(mFolder + "/eight.val", "12345678");
    WriteFile(mFolder + "/nine.val", "123456789");

    std::string hex;
    ReadDistributedFileHex(Settings(), Preset("eight.val"), hex);
    EXPECT_EQ("3132333435363738>", hex);
    GTable<GBuffer> contents;
    // The same limit holds on the way of a push, which hands out the raw bytes instead of
    // hexadecimal text.
    PushOf("eight.val").ReadAttachments(contents);
    ASSERT_EQ(1, contents.GetCount());
    EXPECT_EQ(GBuffer("12345678"), contents[0]);

    EXPECT_EQ(GMessageID::kFileTooLarge,
              ThrownMessageID([&] { ReadDistributedFileHex(Settings(), Preset("nine.val"), hex); }));
    GBuffer bytes;
    GMemoryOutStream stream(bytes);
    // The variant that writes to a stream refuses the file too, so the bound does not depend on
    // the conversion to text.
    EXPECT_EQ(GMessageID::kFileTooLarge,
              ThrownMessageID([&] { ReadDistributedFile(Settings(), Preset("nine.val"), stream); }));
    EXPECT_EQ(GMessageID::kFileTooLarge,
              ThrownMessageID([&] { PushOf("nine.val").ReadAttachments(contents); }));

    // A limit of 0 does not mean none: it selects the default. A value above the highest limit is
    // brought down to it.
    SetServedFileLimit(0);
    EXPECT_EQ(kDefaultServedFileLimit, GetServedFileLimit());
    SetServedFileLimit(LLONG_MAX);
    EXPECT_EQ(kHighestServedFileLimit, GetServedFileLimit());
}

// The swaps, with the kernel's resolution and with the walk of our own.
class ServedFileRaceTest : public ServedFileTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The base creates the folder and the group first. TearDown undoes the two steps in the
        // opposite order.
        ServedFileTest::SetUp();
        PresetFolderFile::SetKernelResolution(GetParam());
    }
    void TearDown() override
    {
        PresetFolderFile::SetKernelResolution(true);
        ServedFileTest::TearDown();
    }
};

TEST_P(ServedFileRaceTest, ARequestNeverCarriesTheFileALinkSwappedInLeadsTo)
{
    // The record holds names only, so one is enough for all rounds and it can be made before the
    // swapper creates the file.
    const GCVCPresetFile file = Preset("swap.val");
    int served = 0;
    {
        LinkSwapper swapper(mFolder + "/swap.val", "inside", mOutside);
        for (int i = 0; i < kSwapRounds; ++i)
        {
            // New for each round, so that bytes of an earlier round cannot make up for a read that
            // gave nothing.
            GBuffer bytes;
            try
            {
                GMemoryOutStream stream(bytes);
                ReadDistributedFile(Settings(), file, stream);
            }
            catch (const GException& error)
            {
                // Refused while the link was in place.
                ASSERT_EQ(kMsgNoGroupExportsFile, error.GetMessageID());
                continue;
            }
            ASSERT_EQ("inside", std::string(bytes.GetData(), bytes.GetLength())) << "round " << i;
            ++served;
        }
    }
    RecordProperty("served", served);
}

TEST_P(ServedFileRaceTest, APushNeverCarriesTheFileALinkSwappedInLeadsTo)
{
    // Made once, before the file exists. Each ReadAttachments below opens the file anew, so what
    // the name stood for when the push was computed does not matter.
    const GCVTPush push = PushOf("swap.val");
    int sent = 0;
    {
        LinkSwapper swapper(mFolder + "/swap.val", "inside", mOutside);
        for (int i = 0; i < kSwapRounds; ++i)
        {
            GTable<GBuffer> contents;
            try
            {
                push.ReadAttachments(contents);
            }
            catch (const GException& error)
            {
                // Only the refusal for a link that leads outside is accepted. A file reported as
                // not found would fail the round, so the swapper must not leave a moment in which
                // the name is absent.
                ASSERT_EQ(kMsgNoGroupExportsFile, error.GetMessageID());
                continue;
            }
            ASSERT_EQ(1, contents.GetCount());
            ASSERT_EQ("inside", std::string(contents[0].GetData(), contents[0].GetLength())) << "round " << i;
            ++sent;
        }
    }
    // Recorded without a check, as the number of rounds that meet the plain file depends on
    // timing.
    RecordProperty("sent", sent);
}

TEST_P(ServedFileRaceTest, ADigestIsNeverTakenOfTheFileASwappedInLinkLeadsTo)
{
    const std::string name = mFolder + "/swap.val";
    const GBuffer inside = MD5Digest(GBuffer("inside"));
    // A tracker of the test's own, apart from the one the layer holds.
    GCVCMD5HashTracker tracker(GPathName(), false);
    // The tracker gets the contents through this function, which opens the file by its name
    // beneath the folder and passes the bytes on to the sink. It refers to the test object and
    // must not outlive it.
    const GCVCMD5HashTracker::ContentReader read = [&](const std::function<void(const char*, size_t)>& sink)
    { return ReadInsidePresetFolder(mFolder, "swap.val", sink); };
    int hashed = 0;
    {
        LinkSwapper swapper(name, "inside", mOutside);
        for (int i = 0; i < kSwapRounds; ++i)
        {
            // Forgotten each time, so that each round reads the file.
            tracker.Remove(Path(name));
            GCVCFileFacts facts;
            // The facts are read by path, in a step of their own, and the name can be swapped
            // before the contents are read. Facts and contents may then belong to different
            // states, and the digest still has to be that of "inside".
            GCVCFileFacts::ReadNative(name, facts);
            GBuffer digest;
            if (!tracker.GetHash(Path(name), name, facts, read, digest))
                continue;
            ASSERT_EQ(inside, digest) << "round " << i;
            ++hashed;
        }
    }
    RecordProperty("hashed", hashed);
}

INSTANTIATE_TEST_SUITE_P(Resolution, ServedFileRaceTest, ::testing::Values(true, false), ResolutionName);
} // namespace
