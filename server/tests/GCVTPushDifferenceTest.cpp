/*
 * Builds tables of files a client holds and files it should have, runs ComputePush on them and
 * checks the GCVTPush that comes out. The result is flattened to strings, so one comparison covers
 * path, delete flag, attachment index and order at once. An entry with content points by index
 * into the push's attachment paths, while a deletion carries -1. The last test fills the
 * attachment paths by hand and has ReadAttachments load real files from a scratch folder.
 */
#include "server/clients/GCVTPushDifference.h"

#include "foundation/tests/support/ExceptionTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
using string_test::FromUtf8;

GPathName Path(const std::string& text)
{
    return GPathName(FromUtf8(text));
}

GCVCFileInformation Held(const char* path, const char* digest)
{
    return GCVCFileInformation{Path(path), GBuffer(digest)};
}

GCVCPresetFile Preset(const char* relative, const char* digest)
{
    // The full path is where the content lies and the relative one is what gets compared with the
    // client's path: "sub/new.val" becomes /presets/sub/new.val and sub/new.val.
    return GCVCPresetFile{nullptr, Path(std::string("/presets/") + relative), Path(relative),
                          GBuffer(digest)};
}

// "path:delete:index" per entry.
std::vector<std::string> Entries(const GCVTPush& push)
{
    std::vector<std::string> entries;
    for (const GCVCFileUpdateInfo& entry : push.mUpdate.mFiles)
        entries.push_back(string_test::Utf8(entry.mPath.GetString()) + ":" + (entry.mDelete ? "1" : "0") +
                          ":" + std::to_string(entry.mAttachmentIndex));
    return entries;
}

std::vector<std::string> Attachments(const GCVTPush& push)
{
    std::vector<std::string> paths;
    for (const GPathName& path : push.mAttachmentPaths)
        paths.push_back(string_test::Utf8(path.GetString()));
    return paths;
}

class GCVTPushDifferenceTest : public FoundationTest
{
};

TEST_F(GCVTPushDifferenceTest, ChangedThenDeletedThenNewInThatOrder)
{
    // changed.val differs in its digest, unknown.val is not wanted and same.val matches, so it
    // yields no entry. Although same.val is first in the wanted table, changed.val gets index 0,
    // because only files that are sent take an attachment.
    GTable<GCVCFileInformation> held;
    held.Append(Held("changed.val", "old digest 00000"));
    held.Append(Held("unknown.val", "any digest 00000"));
    held.Append(Held("same.val", "same digest 0000"));
    GTable<GCVCPresetFile> wanted;
    wanted.Append(Preset("same.val", "same digest 0000"));
    wanted.Append(Preset("changed.val", "new digest 00000"));
    wanted.Append(Preset("sub/new.val", "new file 0000000"));

    GCVTPush push;
    ComputePush(held, wanted, 5, true, push);
    EXPECT_EQ(Entries(push),
              (std::vector<std::string>{"changed.val:0:0", "unknown.val:1:-1", "sub/new.val:0:1"}));
    EXPECT_EQ(Attachments(push), (std::vector<std::string>{"/presets/changed.val", "/presets/sub/new.val"}));
    EXPECT_EQ(push.mUpdate.mFileType, 5);
    EXPECT_TRUE(push.mUpdate.mRestricted);
}

TEST_F(GCVTPushDifferenceTest, PathsCompareExactly)
{
    // The digests are equal and the paths differ only in one capital letter, so a comparison that
    // ignored case would give no entries at all.
    GTable<GCVCFileInformation> held;
    held.Append(Held("Same.val", "digest 000000000"));
    GTable<GCVCPresetFile> wanted;
    wanted.Append(Preset("same.val", "digest 000000000"));
    GCVTPush push;
    ComputePush(held, wanted, 5, false, push);
    EXPECT_EQ(Entries(push), (std::vector<std::string>{"Same.val:1:-1", "same.val:0:0"}));
}

TEST_F(GCVTPushDifferenceTest, NothingEitherSideIsAnEmptyUpdate)
{
    GCVTPush push;
    // A path left from earlier use must vanish, which shows that ComputePush resets its output
    // rather than appending to it.
    push.mAttachmentPaths.Append(Path("/stale"));
    ComputePush(GTable<GCVCFileInformation>(), GTable<GCVCPresetFile>(), 29, false, push);
    EXPECT_TRUE(push.mUpdate.mFiles.IsEmpty());
    EXPECT_TRUE(push.mAttachmentPaths.IsEmpty());
    EXPECT_EQ(push.mUpdate.mFileType, 29);
}

TEST_F(GCVTPushDifferenceTest, AGroupChangeCarriesThePathsAfterIt)
{
    // Here the preset files of the old group stand in for what the client holds. a.val is in both
    // tables with different digests and is sent; gone.val is only in the first and is deleted.
    GTable<GCVCPresetFile> before;
    before.Append(Preset("a.val", "digest one 00000"));
    before.Append(Preset("gone.val", "digest two 00000"));
    GTable<GCVCPresetFile> after;
    after.Append(Preset("a.val", "digest three 000"));
    GCVTPush push;
    ComputePush(before, after, 5, false, push);
    EXPECT_EQ(Entries(push), (std::vector<std::string>{"a.val:0:0", "gone.val:1:-1"}));
    EXPECT_EQ(Attachments(push), std::vector<std::string>{"/presets/a.val"});
}

TEST_F(GCVTPushDifferenceTest, AttachmentsAreReadWholeOrNotAtAll)
{
    ScratchFolder scratch;
    // The length is given because the zero byte would otherwise end the string after "one". The
    // temporary stream closes at the end of this statement, so all 7 bytes are in the file before
    // it is read.
    std::ofstream(scratch / "a.val", std::ios::binary) << std::string("one\0two", 7);
    GCVTPush push;
    push.mAttachmentPaths.Append(Path(scratch / "a.val"));
    push.mAttachmentRelativePaths.Append(Path("a.val"));
    GTable<GBuffer> contents;
    push.ReadAttachments(contents);
    ASSERT_EQ(contents.GetCount(), 1);
    EXPECT_EQ(std::string(contents[0].GetData(), contents[0].GetLength()), std::string("one\0two", 7));

    // This file was never written. a.val can still be read, so the exception shows that one
    // missing file fails the whole call.
    push.mAttachmentPaths.Append(Path(scratch / "removed.val"));
    push.mAttachmentRelativePaths.Append(Path("removed.val"));
    EXPECT_NE(ThrownMessageID([&] { push.ReadAttachments(contents); }), 0);
}
} // namespace
