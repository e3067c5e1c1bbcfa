// The settings manager hands the groups' folders to the watcher after every
// group change: a folder that did not exist when its group was saved is
// watched from the next group change on.

#include "server/app/GCVToolsLayer.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/watcher/GCVTDatabaseWatcher.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace
{
using string_test::FromUtf8;

struct Row
{
    const char* mName;
    bool mFolderAtSave; // the folder exists when its group is saved
    bool mMakeFolder;   // made afterwards
    bool mEditGroup;    // the group is renamed afterwards
    bool mNewFile;      // then a file appears in the folder
    size_t mChanges;    // what the next pass finds
};

const Row kRows[] = {
    {"AbsentMadeRenamedNewFile", false, true, true, true, 1},
    {"AbsentMadeNewFile", false, true, false, true, 0},
    {"AbsentMadeRenamed", false, true, true, false, 0},
    {"PresentNewFile", true, false, false, true, 1},
    {"PresentRenamedNewFile", true, false, true, true, 1},
    {"PresentRenamed", true, false, true, false, 0},
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.mName;
}

class GCVTWatcherHandOverTest : public FoundationTest, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        GDump::gDump.SetFilePath(GPathName(GString((mScratch / "dump.log").c_str())));
        GDump::gDump.SetFileOutput(true);
        ::mkdir((mScratch / "data").c_str(), 0700);
        GCVToolsLayer::CreateSettingsManager(GPathName(FromUtf8(mScratch / "data/QuarlexCorvane_1.config")));
    }

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    GCVToolsLayer mLayer{GPathName(), true, GPathName()};
};

TEST_P(GCVTWatcherHandOverTest, AGroupChangeHandsTheFoldersOver)
{
    const Row& row = GetParam();
    const std::string folder = mScratch / "Presets";
    if (row.mFolderAtSave)
    {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    GCVTSettingsManager& manager = *GCVToolsLayer::GetSettingsManager();
    GCVTGroupInfo group{GString()};
    group.SetGroupName(GString("Everybody"));
    group.SetIncludeOption(0);
    GTable<GString> paths;
    paths.Append(FromUtf8(folder));
    group.SetDatabasePaths(paths);
    GString id;
    manager.AddGroup(group, id);

    if (row.mMakeFolder)
    {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    if (row.mEditGroup)
    {
        GCVTGroupInfo renamed{GString()};
        manager.GetGroupInfo(id, renamed);
        renamed.SetGroupName(GString("All"));
        manager.UpdateGroupInfo(renamed);
    }
    if (row.mNewFile)
        std::ofstream(folder + "/a.val") << "abc";

    GCVTDatabaseWatcher* watcher = GCVToolsLayer::GetDatabaseWatcher();
    ASSERT_NE(watcher, nullptr);
    GCVTChangeTable changes;
    watcher->ComparePass(changes);
    EXPECT_EQ(changes.size(), row.mChanges);
}

INSTANTIATE_TEST_SUITE_P(States, GCVTWatcherHandOverTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.mName; });

} // namespace
