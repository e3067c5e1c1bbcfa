#include "viewsupport/ViewTestSupport.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATPathVerifier.h"
#include "admin/tools/GCVATUserTool.h"
#include "admin/views/GCVAVEditGroupDialog.h"
#include "admin/views/GCVAVEditGroupDialogTracker.h"
#include "admin/views/GCVAVPathVerifierModel.h"

#include "e2e/support/GroupSetup.h"
#include "support/QtModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Editor = GCVAVEditGroupDialog;

template <class T> T* Find(QWidget* editor, const char* name)
{
    // The search goes through all levels of children and matches both type and object name. A
    // missing widget fails the test with its name, but the function still returns null because
    // EXPECT does not stop it.
    T* widget = editor->findChild<T*>(name);
    EXPECT_NE(nullptr, widget) << name;
    return widget;
}

QPushButton* OkButton(QWidget* editor)
{
    return Find<QDialogButtonBox>(editor, "mButtonBox")->button(QDialogButtonBox::Ok);
}

void PressOk(QWidget* editor)
{
    QTest::mouseClick(OkButton(editor), Qt::LeftButton);
}

void Click(QWidget* editor, const char* button)
{
    QTest::mouseClick(Find<QToolButton>(editor, button), Qt::LeftButton);
}

// Tells whether the editor has been destroyed. A deferred deletion normally waits for the event
// loop, which these tests do not run, so the posted deletions are delivered here by hand. The null
// receiver means those of every object, not just this editor.
bool IsGone(const QPointer<Editor>& editor)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return editor.isNull();
}

// Reads the display text of column 0 through the model, so rows scrolled out of view count too. A
// list without a model gives an empty result.
std::vector<std::string> Shown(QListView* list)
{
    std::vector<std::string> rows;
    if (list->model() == nullptr)
        return rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows.push_back(list->model()->index(row, 0).data().toString().toStdString());
    return rows;
}

std::vector<std::string> CheckedBoxes(QWidget* editor)
{
    // The names come in the order findChildren walks the widget tree, not in the order the boxes
    // were ticked.
    std::vector<std::string> names;
    for (QCheckBox* box : editor->findChildren<QCheckBox*>())
        if (box->isChecked())
            names.push_back(box->objectName().toStdString());
    return names;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    // The search resumes one character after each hit, so overlapping hits count: "aa" is found
    // twice in "aaa".
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Picks every row of the next picker and accepts it.
void PickAll()
{
    WhenModalAppears(
        [](QWidget* dialog)
        {
            auto* list = dialog->findChild<QListWidget*>("mMainList");
            ASSERT_NE(nullptr, list);
            list->selectAll();
            static_cast<QDialog*>(dialog)->accept();
        });
}

// The shown texts of the next picker, which is then cancelled.
void ReadPicker(std::vector<std::string>& outTexts)
{
    // The lambda keeps a reference to the caller's vector, so the vector has to live until the
    // picker has been shown and cancelled.
    WhenModalAppears(
        [&outTexts](QWidget* dialog)
        {
            auto* list = dialog->findChild<QListWidget*>("mMainList");
            ASSERT_NE(nullptr, list);
            for (int row = 0; row < list->count(); ++row)
                outTexts.push_back(list->item(row)->text().toStdString());
            static_cast<QDialog*>(dialog)->reject();
        });
}

// Collects the Qt warnings written while it lives.
class WarningCatcher
{
public:
    // Qt returns the handler that was active before, and the destructor puts it back. The list is
    // shared by all catchers, so a new one starts by emptying it.
    WarningCatcher() : mPrevious(qInstallMessageHandler(&WarningCatcher::Handle)) { sSeen.clear(); }
    ~WarningCatcher() { qInstallMessageHandler(mPrevious); }
    // Static because Qt takes a plain function as handler, which has no object to write to.
    static std::vector<std::string> sSeen;

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Only warnings are kept. Messages of other types are dropped while the catcher lives, as
        // nothing is passed on to the previous handler.
        if (type == QtWarningMsg)
            sSeen.push_back(text.toStdString());
    }
    QtMessageHandler mPrevious;
};
std::vector<std::string> WarningCatcher::sSeen;

// Fixture for the tests that save to a real server and read the group back through the group tool.
class EditorRealServerTest : public ViewTest<RealServerToolTest>
{
protected:
    GCVATGroupTool* GroupTool() { return Tools()->GetGroupTool(); }

    // Adds the group through the tool and answers its id.
    QString Add(const GCVATClientGroupInfo& info)
    {
        QString id;
        // The id is known only from the Added signal, so the slot is connected before the call. It
        // must have fired by the time AddGroup returns, because the local id is read straight
        // after. An empty list gives an empty id through value(0) and fails the check below.
        auto connection = QObject::connect(GroupTool(), &GCVATGroupTool::Added,
                                           [&id](QStringList ids) { id = ids.value(0); });
        GroupTool()->AddGroup(info);
        QObject::disconnect(connection);
        EXPECT_FALSE(id.isEmpty());
        return id;
    }

    // Asks the tool for the group again, so a test compares what was saved and not what the editor
    // still shows.
    GCVATClientGroupInfo Stored(const QString& id)
    {
        GCVATClientGroupInfo info;
        EXPECT_TRUE(GroupTool()->GetGroupInfo(id, info));
        return info;
    }

    // Everything but the name stays at its default, which the tests rely on for the include
    // option: such a group reads back with option 0.
    GCVATClientGroupInfo Named(const char* name)
    {
        GCVATClientGroupInfo info;
        info.SetGroupName(name);
        return info;
    }

    // A shown editor of the group; deleted at close.
    QPointer<Editor> Open(const QString& id)
    {
        // An empty id opens the editor for a new group. It has no parent, so nothing else deletes
        // it if it stays open.
        auto* editor = new Editor(id, nullptr);
        editor->show();
        return editor;
    }

    // Deletes the editors a test left open before the base fixture is taken down. An editor that
    // has closed meanwhile is a null QPointer here, and deleting null does nothing.
    void TearDown() override
    {
        for (Editor* editor : mOpened)
            delete editor;
        ViewTest<RealServerToolTest>::TearDown();
    }

    // Tests that end with a window still open put it here. QPointer keeps an entry from dangling
    // when the window deletes itself first.
    std::vector<QPointer<Editor>> mOpened;
};

using EditorStandInTest = ViewTest<StandInToolTest>;

} // namespace

TEST_F(EditorRealServerTest, ANewGroupIsAddedOnceAndTheWindowCloses)
{
    QPointer<Editor> editor = Open(QString());
    // The title ends after the dash because a new group has no name yet.
    EXPECT_EQ("Group Management Editor - ", editor->windowTitle().toStdString());
    EXPECT_EQ("Everybody", Find<QComboBox>(editor, "mIncludeBox")->currentText().toStdString());
    EXPECT_FALSE(Find<QListView>(editor, "mIncludeList")->isEnabled());
    // With Everybody chosen there is nothing to list, so the include list and its three buttons
    // are off.
    for (const char* button : {"mIncludeRemoveButton", "mIncludeUserButton", "mIncludeGroupButton"})
        EXPECT_FALSE(Find<QToolButton>(editor, button)->isEnabled()) << button;
    EXPECT_EQ(0, Find<QListView>(editor, "mPathList")->model()->rowCount());
    EXPECT_TRUE(CheckedBoxes(editor).empty());
    EXPECT_TRUE(Find<QLineEdit>(editor, "mGroupNameTextEdit")->text().isEmpty());

    QTest::keyClicks(Find<QLineEdit>(editor, "mGroupNameTextEdit"), "Sales");
    // Emptied right before the press, so the count below covers the save alone.
    mDump->Clear();
    PressOk(editor);
    EXPECT_TRUE(IsGone(editor));
    // Exactly one request: a second "Add group" in the dump would mean the press was sent twice.
    EXPECT_EQ(1u, CountOf(mDump->GetText(), "Add group"));
    EXPECT_FALSE(e2e::FindGroup(mServer, "Sales").empty());
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(EditorRealServerTest, ARefusedNameKeepsTheWindowAndItsValues)
{
    QPointer<Editor> editor = Open(QString());
    mOpened.push_back(editor);
    // The server has a Preflight group from the start, so adding another one is refused.
    QTest::keyClicks(Find<QLineEdit>(editor, "mGroupNameTextEdit"), "Preflight");
    // A ticked box gives the test a second value, besides the name, that has to survive the
    // refusal.
    Find<QCheckBox>(editor, "mTembolosCheckBox")->setChecked(true);
    PressOk(editor);
    ASSERT_FALSE(IsGone(editor));
    // Each entry of Boxes joins the kind, the title and the text of a message with bars.
    EXPECT_EQ(
        (std::vector<std::string>{"Error|Could not add group|Could not add group Preflight. Group already "
                                  "exists."}),
        Boxes());
    EXPECT_EQ("Preflight", Find<QLineEdit>(editor, "mGroupNameTextEdit")->text().toStdString());
    EXPECT_EQ(std::vector<std::string>{"mTembolosCheckBox"}, CheckedBoxes(editor));
}

TEST_F(EditorRealServerTest, SwitchingTheKindBackSavesEmptyIncludeListsOrShowsThemAgain)
{
    Tools()->GetUserTool()->AddUsers({"alice", "bob"});
    // Counted from the server instead of taken as two, as the list may hold more than the users
    // added here.
    const size_t everyone = Tools()->GetUserTool()->GetUsers().GetCount();
    ASSERT_GE(everyone, 2u);
    // The first round saves while Everybody is chosen and expects option 0 with no users. The
    // second switches back to the list before saving and expects option 1 with every user that was
    // picked.
    for (bool saveEverybody : {true, false})
    {
        const QString id = Add(Named(saveEverybody ? "Switch1" : "Switch2"));
        QPointer<Editor> editor = Open(id);
        auto* kind = Find<QComboBox>(editor, "mIncludeBox");
        kind->setCurrentIndex(1);
        ASSERT_TRUE(Find<QToolButton>(editor, "mIncludeUserButton")->isEnabled());
        PickAll();
        Click(editor, "mIncludeUserButton");
        auto* list = Find<QListView>(editor, "mIncludeList");
        EXPECT_EQ(everyone, Shown(list).size());
        // Choosing Everybody empties the shown list, but the editor remembers the entries: the
        // second round gets all of them back without opening the picker again.
        kind->setCurrentIndex(0);
        EXPECT_TRUE(Shown(list).empty());
        if (!saveEverybody)
        {
            kind->setCurrentIndex(1);
            EXPECT_EQ(everyone, Shown(list).size());
        }
        PressOk(editor);
        ASSERT_TRUE(IsGone(editor));
        const GCVATClientGroupInfo stored = Stored(id);
        EXPECT_EQ(saveEverybody ? 0 : 1, stored.GetIncludeOption());
        EXPECT_EQ(saveEverybody ? 0u : everyone, size_t(stored.GetIncludeUsers().GetCount()));
    }
}

// Differs from switching the kind by hand: entries that were stored together with Everybody are
// shown at load and survive a save, where a switch to Everybody sends none.
TEST_F(EditorRealServerTest, EverybodyWithEntriesShowsThemGreyedAndSendsThemBack)
{
    GCVATClientGroupInfo info = Named("Greyed");
    GTable<GCVASUser> users;
    // The first value is the user's id and the second the name; the list shows them as "Ann
    // (ANN)".
    users.Append(GCVASUser(GString("ANN"), GString("Ann")));
    info.SetIncludeUsers(users);
    const QString id = Add(info);
    QPointer<Editor> editor = Open(id);
    auto* list = Find<QListView>(editor, "mIncludeList");
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(std::vector<std::string>{"Ann (ANN)"}, Shown(list));
    PressOk(editor);
    ASSERT_TRUE(IsGone(editor));
    const GCVATClientGroupInfo stored = Stored(id);
    EXPECT_EQ(0, stored.GetIncludeOption());
    ASSERT_EQ(1, stored.GetIncludeUsers().GetCount());
    EXPECT_TRUE(stored.GetIncludeUsers()[0] == GCVASUser(GString("ANN"), GString("Ann")));
}

TEST_F(EditorRealServerTest, PickersOfferWhatIsNotListedYet)
{
    Tools()->GetUserTool()->AddUsers({"alice", "bob"});
    const QString id = Add(Named("Pickers"));
    QPointer<Editor> editor = Open(id);
    mOpened.push_back(editor);
    // Every user excluded: nothing left to pick; one removed: something again.
    PickAll();
    Click(editor, "mExcludeUserButton");
    EXPECT_FALSE(Find<QToolButton>(editor, "mExcludeUserButton")->isEnabled());
    auto* excluded = Find<QListView>(editor, "mExcludeList");
    // Cleared first so that exactly one row is removed, whatever the picker left selected.
    excluded->selectionModel()->clearSelection();
    excluded->selectionModel()->select(excluded->model()->index(0, 0), QItemSelectionModel::Select);
    Click(editor, "mExcludeRemoveButton");
    EXPECT_TRUE(Find<QToolButton>(editor, "mExcludeUserButton")->isEnabled());

    // The group picker offers the edited group itself.
    Find<QComboBox>(editor, "mIncludeBox")->setCurrentIndex(1);
    // The picked names are compared in the order shown. Pickers is the group being edited, and the
    // other two come with the server.
    std::vector<std::string> offered;
    ReadPicker(offered);
    Click(editor, "mIncludeGroupButton");
    EXPECT_EQ((std::vector<std::string>{"Administrator", "Pickers", "Preflight"}), offered);
}

// Walks one editor through adding, replacing and removing paths. Each step builds on the rows the
// previous one left, so the order of the steps matters.
TEST_F(EditorRealServerTest, PathsAreAddedReplacedCheckedAndRemovedExactly)
{
    ScratchFolder folder;
    const std::string good = folder.Path();
    // Nothing is created under this name, so the path verifier has something to report.
    const std::string missing = good + "/Presets";
    const QString id = Add(Named("Paths"));
    QPointer<Editor> editor = Open(id);
    mOpened.push_back(editor);
    auto* paths = Find<QListView>(editor, "mPathList");
    auto* label = Find<QLabel>(editor, "mErrorLabel");

    // One inner list answers one chooser, in order: the folder button takes the first, the files
    // button the second. The last path, good/Presets/../presets, is shortened to good/presets as
    // text, since good/Presets does not exist on disk.
    mChooser->mAnswers = {{good}, {missing, missing + "/../presets"}};
    Click(editor, "mPathAddButton");
    Click(editor, "mFilesAddButton");
    const std::string lower = good + "/presets";
    EXPECT_EQ((std::vector<std::string>{good, missing, lower}), Shown(paths));
    EXPECT_EQ((std::vector<std::string>{"ChooseFolder:Choose a folder to distribute",
                                        "ChooseFiles:Choose files to distribute"}),
              mChooser->mChoosers);
    // Both chosen files end up selected: two rows, Edit off, Remove on.
    EXPECT_EQ(2, paths->selectionModel()->selectedRows().size());
    EXPECT_FALSE(Find<QToolButton>(editor, "mPathEditButton")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>(editor, "mPathRemoveButton")->isEnabled());

    // The missing folders are reported; the label says so.
    ASSERT_TRUE(WaitUntil([&] { return !label->text().isEmpty(); }));
    // Both Presets and presets are missing; the label names the latter.
    EXPECT_EQ("(Invalid path to presets)", label->text().toStdString());

    // Replacing a missing folder asks for a file; the same path changes nothing.
    paths->selectionModel()->clearSelection();
    // Row 1 is the missing good/Presets. One selected row is what turns the Edit button on.
    paths->selectionModel()->select(paths->model()->index(1, 0), QItemSelectionModel::Select);
    mChooser->mChoosers.clear();
    // Two answers for two clicks on Edit: the first gives the path the row already has, the second
    // gives good/PRESETS.
    mChooser->mAnswers = {{missing}, {good + "/PRESETS"}};
    Click(editor, "mPathEditButton");
    // The row stays as it was and remains selected, which lets the next click edit it again
    // without a new selection.
    EXPECT_EQ((std::vector<std::string>{good, missing, lower}), Shown(paths));
    EXPECT_EQ(std::vector<std::string>{"ChooseFile:Choose a file to distribute"}, mChooser->mChoosers);
    // Another case is another path on Linux.
    Click(editor, "mPathEditButton");
    EXPECT_EQ((std::vector<std::string>{good, good + "/PRESETS", lower}), Shown(paths));

    // Removing the invalid ones clears the label.
    paths->selectionModel()->clearSelection();
    paths->selectionModel()->select(paths->model()->index(1, 0), QItemSelectionModel::Select);
    paths->selectionModel()->select(paths->model()->index(2, 0), QItemSelectionModel::Select);
    // Makes sure the label has text before the removal, so that finding it empty afterwards proves
    // the removal cleared it.
    ASSERT_TRUE(WaitUntil([&] { return !label->text().isEmpty(); }));
    Click(editor, "mPathRemoveButton");
    EXPECT_EQ(std::vector<std::string>{good}, Shown(paths));
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(OkButton(editor)->isEnabled());
}

// Keys that no box stands for go back after the ticked ones.
TEST_F(EditorRealServerTest, KeysWithoutABoxAreKept)
{
    std::string error;
    // Added straight on the server, with the key that has no box in first place, so a save that
    // reorders the keys can be seen.
    const std::string id =
        e2e::AddGroup(mServer, {"Kept", {}, {}, {"PreflightReportTemplates", "ActionLists"}}, error);
    ASSERT_FALSE(id.empty()) << error;
    QPointer<Editor> editor = Open(QString::fromStdString(id));
    EXPECT_EQ(std::vector<std::string>{"mActionListsCheckBox"}, CheckedBoxes(editor));
    Find<QCheckBox>(editor, "mWorkspacesCheckBox")->setChecked(true);
    PressOk(editor);
    ASSERT_TRUE(IsGone(editor));
    // ActionLists was ticked at load and Workspaces by the test, so these two come first.
    // PreflightReportTemplates was loaded first but has no box, so it is added at the end.
    EXPECT_EQ((QStringList{"ActionLists", "Workspaces", "PreflightReportTemplates"}),
              Stored(QString::fromStdString(id)).GetRestrictedPresetTypes());
}

// An update of a group that the edited one lists renames it in the list and
// keeps the administrator's edits.
TEST_F(EditorRealServerTest, ARenameOfAListedGroupKeepsUnsavedEdits)
{
    // Bee has to exist first, because its id goes into the include list of the other group.
    const QString b = Add(Named("Bee"));
    GCVATClientGroupInfo a = Named("Ay");
    a.SetIncludeOption(1);
    a.SetIncludeGroups({b});
    const QString aId = Add(a);
    QPointer<Editor> editorA = Open(aId);
    mOpened.push_back(editorA);
    EXPECT_EQ(std::vector<std::string>{"Bee"}, Shown(Find<QListView>(editorA, "mIncludeList")));
    // This path is never saved. A full reload of the editor on the update would lose it, which is
    // what the test would notice.
    mChooser->mAnswers = {{"/srv/Unsaved"}};
    Click(editorA, "mPathAddButton");

    QPointer<Editor> editorB = Open(b);
    Find<QLineEdit>(editorB, "mGroupNameTextEdit")->setText("Cee");
    PressOk(editorB);
    // Closing shows that the rename was accepted, and by then the first editor has to have the new
    // name already.
    ASSERT_TRUE(IsGone(editorB));

    EXPECT_EQ(std::vector<std::string>{"/srv/Unsaved"}, Shown(Find<QListView>(editorA, "mPathList")));
    // The entry is stored by id, so the same row now shows Cee.
    EXPECT_EQ(std::vector<std::string>{"Cee"}, Shown(Find<QListView>(editorA, "mIncludeList")));
}

TEST_F(EditorStandInTest, AKindOutsideTheTwoIsSentAsEverybody)
{
    // Kind 2 lies outside the two the editor knows, 0 for Everybody and 1 for a list.
    mServer.GetScript().mGroups["g"] = StandInGroup("g", "Odd", 2);
    // Created before the editor because the warning is written while the group loads in the
    // constructor.
    WarningCatcher warnings;
    QPointer<Editor> editor = new Editor("g", nullptr);
    EXPECT_EQ("Everybody", Find<QComboBox>(editor, "mIncludeBox")->currentText().toStdString());
    EXPECT_NE(std::find(warnings.sSeen.begin(), warnings.sSeen.end(),
                        "unsupported group info type, defaulting to everybody"),
              warnings.sSeen.end());
    PressOk(editor);
    EXPECT_TRUE(IsGone(editor));
    // Saving replaces the odd kind with 0; it is not sent back as 2.
    EXPECT_EQ(0, mServer.GetLastGroup().mIncludeOption);
    EXPECT_EQ("Odd", mServer.GetLastGroup().mGroupName);
}

// The editor's own AddGroup is known by its Added; no name is asked.
TEST_F(EditorStandInTest, AnAddedGroupClosesTheWindowWithoutItsName)
{
    // Every request for a group name fails in this test, so an editor that needed the name to
    // recognise its own group would not close.
    mServer.GetScript().mFaults = {"GetGroupName"};
    mServer.GetScript().mNewGroupId = Name("n1");
    QPointer<Editor> editor = new Editor(QString(), nullptr);
    editor->show();
    Find<QLineEdit>(editor, "mGroupNameTextEdit")->setText("New");
    // An Added of another party while nothing is pending changes nothing.
    Tools()->GetGroupTool()->DuplicateGroup("other");
    // Cleared after the duplicate, so its calls do not enter the counts.
    mServer.ClearCalls();
    PressOk(editor);
    EXPECT_TRUE(IsGone(editor));
    const auto calls = mServer.GetCalls();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "AddGroup(New)"));
    // rfind with position 0 matches at the start of the text only, which makes it a prefix test.
    EXPECT_EQ(0, std::count_if(calls.begin(), calls.end(),
                               [](const std::string& c) { return c.rfind("GetGroupName", 0) == 0; }));
}

TEST_F(EditorStandInTest, AnEditorWhoseLoadFailedSendsNothing)
{
    // No group is scripted under this id, so the load fails and the error box appears.
    QPointer<Editor> editor = new Editor("gone", nullptr);
    editor->show();
    EXPECT_EQ((std::vector<std::string>{"Error|Could not retrieve group info|Could not retrieve the group "
                                        "properties because it does not exist."}),
              Boxes());
    EXPECT_FALSE(OkButton(editor)->isEnabled());
    mServer.ClearCalls();
    // Calling accept directly goes past the disabled OK button, and Return tries the keyboard way.
    // Neither may send a group that was never loaded, since that would overwrite it with empty
    // values.
    editor->accept();
    QTest::keyClick(editor, Qt::Key_Return);
    const auto calls = mServer.GetCalls();
    EXPECT_EQ(0, std::count_if(calls.begin(), calls.end(),
                               [](const std::string& c) {
                                   return c.rfind("AddGroup", 0) == 0 || c.rfind("UpdateGroupInfo", 0) == 0;
                               }));
    ASSERT_FALSE(IsGone(editor));
    // Cancel still works after a failed load, so the administrator can get rid of the window.
    QTest::mouseClick(Find<QDialogButtonBox>(editor, "mButtonBox")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    EXPECT_TRUE(IsGone(editor));
}

TEST_F(EditorStandInTest, PaintingTheIncludeListAsksNoNames)
{
    auto group = StandInGroup("g", "Lists", 1);
    group.mGroupInfo.mIncludeGroups = {"g1", "g2"};
    mServer.GetScript().mGroups["g"] = group;
    mServer.GetScript().mGroupNames["g1"] = Name("One");
    mServer.GetScript().mGroupNames["g2"] = Name("Two");
    QPointer<Editor> editor = new Editor("g", nullptr);
    editor->show();
    auto* list = Find<QListView>(editor, "mIncludeList");
    EXPECT_EQ((std::vector<std::string>{"One", "Two"}), Shown(list));
    // Names may be asked while the group loads, so the calls are cleared once the list is filled.
    mServer.ClearCalls();
    for (int i = 0; i < 10; ++i)
        list->grab();
    const auto calls = mServer.GetCalls();
    EXPECT_EQ(0, std::count_if(calls.begin(), calls.end(),
                               [](const std::string& c) { return c.rfind("GetGroupName", 0) == 0; }));
    delete editor;
}

TEST_F(EditorStandInTest, TheTrackerKeepsOneEditorPerGroup)
{
    mServer.GetScript().mGroups["g"] = StandInGroup("g", "Gee", 0);
    mServer.GetScript().mNewGroupId = Name("n1");
    auto tracker = std::make_unique<GCVAVEditGroupDialogTracker>(nullptr);
    // The editors are children of the tracker, which is how they are counted. The list is read
    // anew at each call.
    const auto editors = [&tracker] { return tracker->findChildren<Editor*>(); };

    tracker->OpenEditor("g");
    tracker->OpenEditor("g");
    ASSERT_EQ(1, editors().size());
    QPointer<Editor> gee = editors().first();
    // Opening a group whose editor is minimized has to bring that window back instead of making
    // another.
    gee->showMinimized();
    tracker->OpenEditor("g");
    EXPECT_FALSE(gee->isMinimized());
    EXPECT_EQ(1, editors().size());

    tracker->OpenEditor(QString());
    tracker->OpenEditor(QString());
    // A new group has the empty id as its own slot: one editor for "g" and one for the new group.
    ASSERT_EQ(2, editors().size());
    QPointer<Editor> fresh;
    for (Editor* editor : editors())
        if (editor != gee)
            fresh = editor;
    Find<QLineEdit>(fresh, "mGroupNameTextEdit")->setText("New");
    PressOk(fresh);
    ASSERT_TRUE(IsGone(fresh));
    // The saved group leaves the empty slot, so the next request for a new group gets a fresh
    // editor.
    EXPECT_FALSE(tracker->HasOpenEditor(QString()));
    tracker->OpenEditor(QString());
    EXPECT_TRUE(tracker->HasOpenEditor(QString()));
    EXPECT_EQ(2, editors().size());

    // Closing an id that has no editor counts as success and opens nothing.
    EXPECT_TRUE(tracker->CloseEditor("none"));
    EXPECT_FALSE(tracker->HasOpenEditor("none"));
    EXPECT_TRUE(tracker->CloseEditor("g"));
    // The tracker forgets the editor at once, before IsGone below delivers its deletion.
    EXPECT_FALSE(tracker->HasOpenEditor("g"));
    EXPECT_TRUE(IsGone(gee));

    // An editor whose load failed leaves under the id it was opened with.
    tracker->OpenEditor("gone");
    EXPECT_TRUE(tracker->HasOpenEditor("gone"));
    EXPECT_TRUE(tracker->CloseEditor("gone"));
    EXPECT_FALSE(tracker->HasOpenEditor("gone"));

    // The editors still open go with the tracker and do not call it.
    tracker->OpenEditor("g");
    QPointer<Editor> last = editors().first();
    // Destroying the tracker deletes its children directly, so the pointer is null without any
    // posted event being sent.
    tracker.reset();
    EXPECT_TRUE(last.isNull());
}
