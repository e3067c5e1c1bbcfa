/*
 * Plans what one user is sent when preset files change, and checks how planned updates are
 * delivered. PlanUserPush weighs a table of changes against the user's folders, subscribed kinds
 * and preset files, and gives an update for each kind, which Describe turns into one string to
 * compare. A change counts only if the user's preset files name that very file, or if it is a
 * deletion. The last test leaves planning out: it fills a GCVTFileChangedObject by hand, and Run
 * reads the attachments and hands the updates to a callback.
 */
#include "server/watcher/GCVTPushPlanning.h"

#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "server/watcher/GCVTFileChangedObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using string_test::FromUtf8;
using string_test::Utf8;

namespace
{
constexpr int32_t kBrushes = 101;
constexpr int32_t kSwatches = 102;

GPathName P(const std::string& text)
{
    return GPathName(FromUtf8(text));
}

// The key is the full path, so the same relative path changed in two folders makes two entries,
// such as /srv/a/x.brush and /srv/b/x.brush.
GCVTChangeTable::value_type Change(const std::string& folder, const std::string& relative, int32_t type,
                                   bool deleted)
{
    return {folder + "/" + relative, GCVTFileChange{P(folder), P(relative), type, deleted}};
}

GCVTUserPresetFile Preset(const std::string& folder, const std::string& relative, int32_t type)
{
    return {type, P(folder + "/" + relative), P(relative)};
}

// "relative:deleted:index" per file, then "@" and each attachment.
std::string Describe(const GCVCFileTypeUpdate& update)
{
    std::string out;
    for (const auto& file : update.mFiles)
        out += Utf8(file.mPath.GetString()) + ":" + (file.mDelete ? "d" : "c") + ":" +
               std::to_string(file.mAttachmentIndex) + " ";
    for (const GCVCFileTypeUpdate::Attachment& attachment : update.mAttachments)
        out +=
            "@" + Utf8(attachment.mPath.GetString()) + ":" + Utf8(attachment.mRelativePath.GetString()) + " ";
    return out;
}

class GCVTPushPlanningTest : public FoundationTest
{
protected:
    // A user with two folders who subscribes to brushes only. The tests add the preset files
    // themselves, and mRestricted stays unset, for which an unrestricted update is expected.
    GCVTUserPushInput Input()
    {
        GCVTUserPushInput input;
        input.mFolders = {P("/srv/a"), P("/srv/b")};
        input.mSubscribedTypes = {kBrushes};
        return input;
    }
};

TEST_F(GCVTPushPlanningTest, ModifiedFileGoesWithItsContent)
{
    GCVTUserPushInput input = Input();
    // y.brush is provided too but has not changed, so it must not appear in the update.
    input.mPresetFiles = {Preset("/srv/a", "x.brush", kBrushes), Preset("/srv/a", "y.brush", kBrushes)};
    const auto updates = PlanUserPush({Change("/srv/a", "x.brush", kBrushes, false)}, input);
    ASSERT_TRUE(HasFiles(updates));
    EXPECT_EQ(Describe(updates.at(kBrushes)), "x.brush:c:0 @/srv/a/x.brush:x.brush ");
    EXPECT_FALSE(updates.at(kBrushes).mRestricted);
}

TEST_F(GCVTPushPlanningTest, DeletionsAndReplacements)
{
    struct Case
    {
        const char* name;
        std::vector<GCVTUserPresetFile> presets;
        GCVTChangeTable changes;
        std::string expected;
    };
    // A deletion in /srv/a while /srv/b still provides x.brush becomes a change that carries the
    // copy from /srv/b, so the user does not lose the file. Deletions are not merged: two folders
    // give two entries. In the last two cases the changed full path is not the one in the preset
    // files, for example /srv/b/x.brush against /srv/a/x.brush, so nothing is sent.
    const std::vector<Case> cases = {
        {"deleted, provided nowhere else",
         {},
         {Change("/srv/a", "x.brush", kBrushes, true)},
         "x.brush:d:-1 "},
        {"deleted, another folder still has it",
         {Preset("/srv/b", "x.brush", kBrushes)},
         {Change("/srv/a", "x.brush", kBrushes, true)},
         "x.brush:c:0 @/srv/b/x.brush:x.brush "},
        {"deleted in two folders",
         {},
         {Change("/srv/a", "x.brush", kBrushes, true), Change("/srv/b", "x.brush", kBrushes, true)},
         "x.brush:d:-1 x.brush:d:-1 "},
        {"changed in a folder of another group",
         {Preset("/srv/a", "x.brush", kBrushes)},
         {Change("/srv/other", "x.brush", kBrushes, false)},
         ""},
        {"hidden by the file of an earlier folder",
         {Preset("/srv/a", "x.brush", kBrushes)},
         {Change("/srv/b", "x.brush", kBrushes, false)},
         ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        GCVTUserPushInput input = Input();
        input.mPresetFiles = test.presets;
        const auto updates = PlanUserPush(test.changes, input);
        EXPECT_EQ(HasFiles(updates), !test.expected.empty());
        // The lookup also runs for the cases that send nothing, so a subscribed kind must have an
        // entry even when it has no files. HasFiles therefore has to look at the files, not at
        // whether there are entries.
        EXPECT_EQ(Describe(updates.at(kBrushes)), test.expected);
    }
}

TEST_F(GCVTPushPlanningTest, OnlySubscribedKindsAndTheirRestriction)
{
    GCVTUserPushInput input = Input();
    input.mPresetFiles = {Preset("/srv/a", "x.brush", kBrushes)};
    // A kind the user did not subscribe to pushes nothing.
    EXPECT_FALSE(HasFiles(PlanUserPush(
        {Change("/srv/a", "s.swatch", kSwatches, false), Change("/srv/a", "t.swatch", kSwatches, true)},
        input)));

    input.mSubscribedTypes = {kBrushes, kSwatches};
    // The restriction is asked for by kind, so a single plan can hold an unrestricted update next
    // to a restricted one.
    input.mRestricted = [](int32_t type) { return type == kSwatches; };
    input.mPresetFiles.push_back(Preset("/srv/b", "s.swatch", kSwatches));
    const auto updates = PlanUserPush(
        {Change("/srv/a", "x.brush", kBrushes, false), Change("/srv/b", "s.swatch", kSwatches, false)},
        input);
    EXPECT_EQ(Describe(updates.at(kBrushes)), "x.brush:c:0 @/srv/a/x.brush:x.brush ");
    EXPECT_EQ(Describe(updates.at(kSwatches)), "s.swatch:c:0 @/srv/b/s.swatch:s.swatch ");
    EXPECT_FALSE(updates.at(kBrushes).mRestricted);
    EXPECT_TRUE(updates.at(kSwatches).mRestricted);
}

TEST_F(GCVTPushPlanningTest, UnreadableAttachmentHoldsBackOnlyItsKind)
{
    ScratchFolder scratch;
    const std::string brush = scratch / "x.brush";
    // The 10 bytes include a zero byte, so content cut short at the zero would show up in the
    // comparison at the end.
    std::ofstream(brush, std::ios::binary) << std::string("brush\0data", 10);

    std::vector<std::string> delivered;
    // The callback writes down user, kind and contents as one string for each delivery. It holds a
    // reference to the delivered list, which is declared first and so outlives the object.
    GCVTFileChangedObject object(
        FromUtf8("jdoe"),
        [&](const GString& user, const GCVCFileTypeUpdate& update, const std::vector<GBuffer>& contents)
        {
            std::string text = Utf8(user) + " " + std::to_string(update.mFileType);
            for (const GBuffer& content : contents)
                text += " " + std::string(content.GetData(), content.GetLength());
            delivered.push_back(text);
        });
    EXPECT_FALSE(object.HasUpdates());
    GCVCFileTypeUpdate& brushes = object.GetFileTypeUpdate(kBrushes);
    brushes.mFiles.push_back({P("x.brush"), false, brushes.AddAttachment(P(brush), P("x.brush"))});
    GCVCFileTypeUpdate& swatches = object.GetFileTypeUpdate(kSwatches);
    // gone.swatch is never created in the scratch folder, so reading its attachment must fail.
    swatches.mFiles.push_back(
        {P("gone.swatch"), false, swatches.AddAttachment(P(scratch / "gone.swatch"), P("gone.swatch"))});
    object.GetFileTypeUpdate(kSwatches + 1); // no files: nothing to send
    EXPECT_TRUE(object.HasUpdates());

    // Run has to get past the unreadable swatch without throwing, and the brush update still
    // arrives whole as the only delivery.
    object.Run();
    EXPECT_EQ(delivered, (std::vector<std::string>{"jdoe 101 " + std::string("brush\0data", 10)}));
}
} // namespace
