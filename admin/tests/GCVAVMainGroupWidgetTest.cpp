#include "viewsupport/ViewTestSupport.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/views/GCVAVEditGroupDialog.h"
#include "admin/views/GCVAVEditGroupDialogTracker.h"
#include "admin/views/GCVAVMainGroupWidget.h"

#include "e2e/support/GroupSetup.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Listed(GCVAVMainGroupWidget& tab)
{
    auto* list = tab.findChild<QListWidget*>("mGroupList");
    std::vector<std::string> names;
    for (int row = 0; row < list->count(); ++row)
        names.push_back(list->item(row)->text().toStdString());
    return names;
}

// The order of selectedItems is not the order of the rows, so the tests compare at most one name
// with this.
std::vector<std::string> SelectedNames(GCVAVMainGroupWidget& tab)
{
    std::vector<std::string> names;
    for (QListWidgetItem* item : tab.findChild<QListWidget*>("mGroupList")->selectedItems())
        names.push_back(item->text().toStdString());
    return names;
}

// Replaces the selection instead of adding to it. Each row must exist, since item returns null
// beyond the end.
void SelectRows(GCVAVMainGroupWidget& tab, std::initializer_list<int> rows)
{
    auto* list = tab.findChild<QListWidget*>("mGroupList");
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// True when all three buttons that act on a selection are on. It is no plain opposite of
// ButtonsOff: if just one of them is on, both functions answer false.
bool ButtonsOn(GCVAVMainGroupWidget& tab)
{
    bool on = true;
    for (const char* name : {"mRemoveButton", "mDuplicateButton", "mEditButton"})
        on = on && tab.findChild<QToolButton*>(name)->isEnabled();
    return on;
}

bool ButtonsOff(GCVAVMainGroupWidget& tab)
{
    bool off = true;
    for (const char* name : {"mRemoveButton", "mDuplicateButton", "mEditButton"})
        off = off && !tab.findChild<QToolButton*>(name)->isEnabled();
    return off;
}

// Counts the children of the tracker, so an editor that has closed still counts until its posted
// deletion is delivered.
int OpenEditors(GCVAVMainGroupWidget& tab)
{
    return static_cast<int>(tab.GetTracker()->findChildren<GCVAVEditGroupDialog*>().size());
}

using GroupTabStandInTest = ViewTest<StandInToolTest>;

class GroupTabRealServerTest : public ViewTest<RealServerToolTest>
{
protected:
    // The new server's own groups go first, so only the test's groups are listed.
    void UseOnly(std::initializer_list<const char*> names)
    {
        GCVATGroupTool* tool = Tools()->GetGroupTool();
        tool->RemoveGroups(tool->GetGroupIds());
        for (const char* name : names)
        {
            GCVATClientGroupInfo info;
            info.SetGroupName(name);
            tool->AddGroup(info);
        }
        // Drops messages from the setup, so Boxes later holds just what the tab itself reported.
        mMessages->Clear();
    }
};
} // namespace

TEST_F(GroupTabStandInTest, NamesAreListedInNaturalOrderIgnoringCase)
{
    auto& script = mServer.GetScript();
    script.mGroupIds.mStringList = {"a", "b", "c", "d", "e"};
    // The ids run a to e in an order unlike the names, so a list sorted by id would fail. Numbers
    // compare by value, putting "group 9" before "Group 10" although 1 sorts before 9 as a
    // character. The lower-case g makes no difference.
    script.mGroupNames = {{"a", Name("Group 10")},
                          {"b", Name("group 9")},
                          {"c", Name("Alpha")},
                          {"d", Name("AB1")},
                          {"e", Name("A1")}};
    GCVAVMainGroupWidget tab;
    EXPECT_EQ((std::vector<std::string>{"A1", "AB1", "Alpha", "group 9", "Group 10"}), Listed(tab));
    // Nothing is selected after loading, so only adding is possible.
    EXPECT_TRUE(ButtonsOff(tab));
    EXPECT_TRUE(tab.findChild<QToolButton*>("mAddButton")->isEnabled());
}

TEST_F(GroupTabStandInTest, AnEmptyListsMenuOffersOnlyANewGroup)
{
    GCVAVMainGroupWidget tab;
    tab.show();
    std::vector<std::string> offered;
    // ShowContextMenu does not return while the menu is open, so a timer reads the menu from
    // inside its event loop. Closing it there lets the call return with the texts already
    // collected.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                         {
                             for (QAction* action : menu->actions())
                                 offered.push_back(action->text().toStdString());
                             menu->close();
                         }
                     });
    poll.start(5);
    tab.ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(std::vector<std::string>{"Add New Group"}, offered);
}

// The tracker is hidden: it never sits over the label and list and takes their clicks.
TEST_F(GroupTabStandInTest, TheTrackerNeverCoversTheTab)
{
    GCVAVMainGroupWidget tab;
    tab.resize(600, 400);
    tab.show();
    // The window must really be on screen before visibility and positions are asked for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    EXPECT_FALSE(tab.GetTracker()->isVisible());
    // childAt skips hidden widgets, so a tracker lying at the top left corner would be returned
    // here if it were visible.
    EXPECT_NE(static_cast<QWidget*>(tab.GetTracker()), tab.childAt(5, 5));
    EXPECT_NE(static_cast<QWidget*>(tab.GetTracker()), tab.childAt(50, 20));
}

TEST_F(GroupTabRealServerTest, RemovalsMoveTheSelectionToTheNeighbour)
{
    UseOnly({"G1", "G2", "G3", "G4", "G5"});
    GCVAVMainGroupWidget tab;
    ASSERT_EQ((std::vector<std::string>{"G1", "G2", "G3", "G4", "G5"}), Listed(tab));
    // Removes G4 and G5 at the end. No row follows, so the selection moves up to G3.
    SelectRows(tab, {3, 4});
    tab.RemoveSelectedGroups();
    EXPECT_EQ(std::vector<std::string>{"G3"}, SelectedNames(tab));
    // Removes G1 at the top. The row after it, G2, takes its place and becomes selected.
    SelectRows(tab, {0});
    tab.RemoveSelectedGroups();
    EXPECT_EQ(std::vector<std::string>{"G2"}, SelectedNames(tab));
    // G2 and G3 are left, and row 1 is G3, so G2 alone remains.
    SelectRows(tab, {1});
    tab.RemoveSelectedGroups();
    EXPECT_EQ(std::vector<std::string>{"G2"}, Listed(tab));
    // With the last group gone there is no neighbour to select, and the buttons go off.
    SelectRows(tab, {0});
    tab.RemoveSelectedGroups();
    EXPECT_TRUE(Listed(tab).empty());
    EXPECT_TRUE(SelectedNames(tab).empty());
    EXPECT_TRUE(ButtonsOff(tab));
    // No editor was open, so nothing was asked.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(GroupTabRealServerTest, RemovingAGroupOpenForEditAsksFirst)
{
    UseOnly({"Open", "Other"});
    GCVAVMainGroupWidget tab;
    auto* list = tab.findChild<QListWidget*>("mGroupList");
    SelectRows(tab, {0});
    tab.EditSelectedGroups();
    ASSERT_EQ(1, OpenEditors(tab));
    // Only the first of the two has an editor. One open group in the selection is enough to make
    // the tab ask.
    SelectRows(tab, {0, 1});

    // Answering no cancels the whole removal, including the group that was not open.
    mMessages->mAnswerNo = true;
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(
        (std::vector<std::string>{
            "Ask|Attempting to remove groups open for edit|Some of the selected groups are opened for edit. "
            "Removing them will also close those windows.\n\nAre you sure you wish to continue?"}),
        Boxes());
    EXPECT_EQ(2u, Listed(tab).size());
    EXPECT_EQ(1, OpenEditors(tab));

    mMessages->mAnswerNo = false;
    // Backspace removes just like Delete above. This time the answer is yes, so the editor closes
    // and both groups go.
    QTest::keyClick(list, Qt::Key_Backspace);
    // The closed editor is deleted by a posted event, which has to be delivered before the editors
    // are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(0, OpenEditors(tab));
    EXPECT_TRUE(Listed(tab).empty());
}

TEST_F(GroupTabRealServerTest, SeveralSelectedGroupsHaveNoSummaryAndOpenAnEditorEach)
{
    UseOnly({"One", "Two", "Three"});
    GCVAVMainGroupWidget tab;
    auto* summary = tab.findChild<QTextEdit*>("mSummaryTextEdit");
    SelectRows(tab, {0});
    EXPECT_NE(std::string::npos, summary->toPlainText().toStdString().find("Includes: Everybody"));
    // Rows 0 and 2 are One and Two, because the list is sorted and Three stands between them. A
    // summary describes a single group, so with two selected it is empty while the buttons stay
    // on.
    SelectRows(tab, {0, 2});
    EXPECT_TRUE(summary->toPlainText().isEmpty());
    EXPECT_TRUE(ButtonsOn(tab));

    SelectRows(tab, {0, 1, 2});
    QTest::keyClick(tab.findChild<QListWidget*>("mGroupList"), Qt::Key_Return);
    EXPECT_EQ(3, OpenEditors(tab));
    // Enter on the keypad does the same as Return. The three groups already have editors, so the
    // tracker reuses them and the count stays at 3.
    QTest::keyClick(tab.findChild<QListWidget*>("mGroupList"), Qt::Key_Enter);
    EXPECT_EQ(3, OpenEditors(tab));
}

TEST_F(GroupTabRealServerTest, ADuplicateIsSelected)
{
    UseOnly({"Sales"});
    GCVAVMainGroupWidget tab;
    SelectRows(tab, {0});
    tab.DuplicateSelectedGroups();
    EXPECT_EQ((std::vector<std::string>{"Sales", "Sales (2)"}), Listed(tab));
    // The selection moves from the source to the copy, whose name gets the number 2 in brackets.
    EXPECT_EQ(std::vector<std::string>{"Sales (2)"}, SelectedNames(tab));

    // "Add New Group" twice gives one editor.
    tab.OpenNewGroupEditor();
    // A new group has no id yet, and the tracker keeps one editor for that case too, so the second
    // call finds the first window.
    tab.OpenNewGroupEditor();
    EXPECT_EQ(1, OpenEditors(tab));
}
