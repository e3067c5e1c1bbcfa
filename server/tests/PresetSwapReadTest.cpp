// A changed-file push of the watcher and the digests of the preset walk read
// a file opened beneath its preset folder, never by path: a file swapped
// again and again for a link to a file outside never lends its bytes.

#include "server/presets/PresetCollection.h"
#include "server/presets/PresetFolderContainment.h"
#include "server/watcher/GCVTFileChangedObject.h"

#include "foundation/files/GFileType.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/digest/MD5.h"
#include "server/sync/GCVCCommonLayer.h"
#include "support/LinkSwapper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{
using string_test::FromUtf8;

constexpr int kSwapRounds = 3000;
// Serves both as the file type of the pushed update and as the ID looked up with
// GFileType::FindByID, so it has to be the ID of a registered type.
constexpr int kActionLists = 5;

GPathName Path(const std::string& text)
{
    return GPathName(FromUtf8(text));
}

// With the kernel's resolution beneath the folder and with the walk of our
// own.
class PresetSwapReadTest : public FoundationTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The switch is static and so holds for the whole process. It is set before the test opens
        // a file, and TearDown puts it back to true for the tests that follow.
        PresetFolderFile::SetKernelResolution(GetParam());
        ASSERT_EQ(0, ::mkdir(mFolder.c_str(), 0700));
        WriteFile(mOutside, "outside secret");
    }
    void TearDown() override { PresetFolderFile::SetKernelResolution(true); }

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    // Members are initialised in the order they are declared: mScratch has to stand before the
    // three paths, and mFolder before mName, which is built from it.
    std::string mFolder = mScratch / "Presets";
    std::string mName = mFolder + "/swap.val";
    std::string mOutside = mScratch / "outside.val";
};

TEST_P(PresetSwapReadTest, AWatcherPushNeverCarriesTheFileALinkSwappedInLeadsTo)
{
    GCVCFileTypeUpdate update;
    update.mFileType = kActionLists;
    // AddAttachment pairs the full path to read with the name relative to the preset folder, and
    // what it returns goes into the file's entry. No file has to exist yet: the swapper creates it
    // later.
    update.mFiles.push_back({Path("swap.val"), false, update.AddAttachment(Path(mName), Path("swap.val"))});
    int sent = 0;
    {
        LinkSwapper swapper(mName, "inside", mOutside);
        for (int i = 0; i < kSwapRounds; ++i)
        {
            std::vector<GBuffer> contents;
            // Held back while the link is in place.
            if (!GCVTFileChangedObject::ReadAttachments(update, contents))
                continue;
            ASSERT_EQ(1u, contents.size());
            ASSERT_EQ("inside", std::string(contents[0].GetData(), contents[0].GetLength())) << "round " << i;
            ++sent;
        }
    }
    // The count is recorded and not asserted, because how many rounds meet the plain file depends
    // on timing. It shows whether a passing run compared contents at all.
    RecordProperty("sent", sent);
}

TEST_P(PresetSwapReadTest, TheWalkNeverTakesTheDigestOfTheFileALinkSwappedInLeadsTo)
{
    GCVCCommonLayer layer(GPathName(), false);
    // The tracker is fetched through a static call, so the layer above has to be constructed first
    // and outlive this reference.
    GCVCMD5HashTracker& tracker = *GCVCCommonLayer::GetMD5HashTracker();
    GTable<GFileType*> kinds;
    kinds.Append(GFileType::FindByID(kActionLists));
    ASSERT_NE(nullptr, kinds[0]);
    const GBuffer inside = MD5Digest(GBuffer("inside"));
    int hashed = 0;
    {
        LinkSwapper swapper(mName, "inside", mOutside);
        for (int i = 0; i < kSwapRounds; ++i)
        {
            // Forgotten each time, so that each walk reads the file.
            tracker.Remove(Path(mName));
            // A fresh table each round, so that an entry of an earlier round cannot satisfy the
            // checks below.
            GTable<GCVCPresetFile> found;
            CollectPresetFilesInFolder(Path(mFolder), kinds, found);
            if (found.IsEmpty())
                continue;
            ASSERT_EQ(1, found.GetCount());
            ASSERT_EQ(inside, found[0].mDigest) << "round " << i;
            ++hashed;
        }
    }
    RecordProperty("hashed", hashed);
}

TEST_P(PresetSwapReadTest, AFolderThatNamesAFileIsHashedAsItself)
{
    GCVCCommonLayer layer(GPathName(), false);
    GTable<GFileType*> kinds;
    kinds.Append(GFileType::FindByID(kActionLists));
    WriteFile(mName, "alone");
    GTable<GCVCPresetFile> found;
    // The file's own path is handed over in place of a folder, so there is no name left to resolve
    // beneath it. The walk still has to find one entry with the digest of the contents.
    CollectPresetFilesInFolder(Path(mName), kinds, found);
    ASSERT_EQ(1, found.GetCount());
    EXPECT_EQ(MD5Digest(GBuffer("alone")), found[0].mDigest);
}

std::string ResolutionName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Kernel" : "OwnWalk";
}

INSTANTIATE_TEST_SUITE_P(Resolution, PresetSwapReadTest, ::testing::Values(true, false), ResolutionName);
} // namespace
