/*
 * Checks a list model that mixes users and groups in one order by shown text, and the selection
 * dialogs built on similar lists. Users bring their own names, while a group is known by its id
 * and its name is fetched from the scripted server when it is added. The model keeps that name
 * until the group tool reports an update, so the tests count GetGroupName calls as well as rows.
 * Names must therefore be scripted before groups are added.
 */
#include "viewsupport/ViewTestSupport.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/views/GCVAVListSelectionDialog.h"
#include "admin/views/GCVAVUserGroupModel.h"

#include "support/QtModalDriver.h"

#include <QListWidget>

#include <string>
#include <vector>

namespace
{
// Each pair is logon name first, display name second. The shown text puts them the other way
// round: {"ZED", "zed"} appears as "zed (ZED)", and an empty logon name leaves just the display
// name, as with "bob".
GTable<GCVASUser> Users(std::initializer_list<std::pair<const char*, const char*>> names)
{
    GTable<GCVASUser> users;
    for (const auto& [logon, display] : names)
        users.Append(GCVASUser(GString(logon), GString(display)));
    return users;
}

std::vector<std::string> Shown(const QAbstractItemModel& model)
{
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.push_back(model.index(row, 0).data().toString().toStdString());
    return rows;
}

size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix)
{
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

class GCVAVUserGroupModelTest : public ViewTest<StandInToolTest>
{
protected:
    void SetUp() override
    {
        ViewTest<StandInToolTest>::SetUp();
        auto& script = mServer.GetScript();
        script.mGroupNames["g1"] = Name("beta");
        script.mGroupNames["g2"] = Name("Alpha");
        // Spelled exactly like the shown text of the user ANN, to prove that rows are told apart
        // by kind and not by text alone.
        script.mGroupNames["g3"] = Name("Ann (ANN)");
    }
};
} // namespace

TEST_F(GCVAVUserGroupModelTest, RowsStayOrderedByTheirShownTextCaseSensitive)
{
    GCVAVUserGroupModel model;
    model.AddUsers(Users({{"ZED", "zed"}, {"ANN", "Ann"}, {"", "bob"}}));
    model.AddGroups({"g1", "g2", "g3"});
    // Adding a user or a group that is already listed changes nothing, so three users and three
    // groups stay six rows.
    model.AddUsers(Users({{"ANN", "Ann"}}));
    model.AddGroups({"g2"});
    // Capitals first; a user and a group with the same text are two rows.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Ann (ANN)", "Ann (ANN)", "beta", "bob", "zed (ZED)"}),
              Shown(model));
    EXPECT_TRUE(model.IsGroup(model.index(0)));
    // Row 6 lies just past the six rows. The model has to answer for such an index instead of
    // reading beyond its data.
    EXPECT_FALSE(model.IsGroup(model.index(6)));
    EXPECT_FALSE(model.data(model.index(6), Qt::DisplayRole).isValid());
    // Groups carry an icon and users do not: row 0 is the group "Alpha", row 4 the user "bob".
    EXPECT_FALSE(model.data(model.index(0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(model.data(model.index(4), Qt::DecorationRole).isValid());

    GTable<GCVASUser> users;
    QStringList ids;
    // Rows 0 and 3 are the groups g2 and g1, row 4 is a user, and row 9 does not exist and is
    // skipped. The ids come back in the order of the selection, hence g2 before g1.
    model.SplitSelection({model.index(0), model.index(4), model.index(9), model.index(3)}, users, ids);
    EXPECT_EQ(1, users.GetCount());
    EXPECT_EQ((QStringList{"g2", "g1"}), ids);

    // Replacing the users leaves the groups alone, and SetGroups below does the same the other way
    // round.
    model.SetUsers(GTable<GCVASUser>());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Ann (ANN)", "beta"}), Shown(model));
    model.SetGroups({"g1"});
    EXPECT_EQ((std::vector<std::string>{"beta"}), Shown(model));
    // The list still holds g2 and g1 from the split above, so this also shows that GetGroups
    // replaces its contents instead of appending.
    model.GetGroups(ids);
    EXPECT_EQ(QStringList{"g1"}, ids);
}

TEST_F(GCVAVUserGroupModelTest, PaintingAndInsertingAskNoNames)
{
    GCVAVUserGroupModel model;
    model.AddGroups({"g1", "g2"});
    EXPECT_EQ(2u, CountCalls(mServer.GetCalls(), "GetGroupName"));
    mServer.ClearCalls();
    // Views ask for data on every repaint, so a name fetched here would mean a server call per row
    // and paint.
    for (int i = 0; i < 10; ++i)
        for (int row = 0; row < model.rowCount(); ++row)
            model.index(row, 0).data();
    model.AddUsers(Users({{"ANN", "Ann"}, {"", "Cy"}}));
    // g1 is already listed and must be recognised by its id, before its name is asked for.
    model.AddGroups({"g1"});
    EXPECT_EQ(0u, CountCalls(mServer.GetCalls(), "GetGroupName"));
}

TEST_F(GCVAVUserGroupModelTest, AnUpdatedGroupIsRenamedInPlace)
{
    GCVAVUserGroupModel model;
    model.AddGroups({"g1", "g2"});
    std::vector<int> changed;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&changed](const QModelIndex& top, const QModelIndex&)
                     { changed.push_back(top.row()); });
    mServer.GetScript().mGroupNames["g2"] = Name("zulu");
    mServer.ClearCalls();
    // "other" is not in the model, so it must cause neither a name request nor a change signal. g2
    // was "Alpha" in row 0, the one row reported.
    Tools()->GetGroupTool()->EmitUpdated({"g2", "other"});
    EXPECT_EQ(std::vector<int>{0}, changed);
    EXPECT_EQ((std::vector<std::string>{"GetGroupName(g2)"}), mServer.GetCalls());
    // The row keeps its place; later rows still go before the first greater text.
    EXPECT_EQ((std::vector<std::string>{"zulu", "beta"}), Shown(model));
    // After the rename the rows are no longer sorted. Scanning from the top, "zulu" is the first
    // text greater than "c", so "c" lands in row 0; a binary search could end up behind "beta".
    model.AddUsers(Users({{"", "c"}}));
    EXPECT_EQ((std::vector<std::string>{"c", "zulu", "beta"}), Shown(model));
    // The duplicate has to be found even though the rows are out of order.
    model.AddUsers(Users({{"", "c"}}));
    EXPECT_EQ(3, model.rowCount());
}

TEST_F(GCVAVUserGroupModelTest, PickersAnswerIdsUsersOrTexts)
{
    {
        GCVAVGroupSelectionDialog picker("Pick", {"g1", "g2"}, {"g1"});
        // Registered before exec, which blocks in its own event loop until the callback accepts
        // the dialog.
        WhenModalAppears(
            [](QWidget* dialog)
            {
                auto* list = dialog->findChild<QListWidget*>("mMainList");
                ASSERT_NE(nullptr, list);
                EXPECT_EQ("Alpha", list->item(0)->text().toStdString());
                list->item(1)->setSelected(true);
                static_cast<QDialog*>(dialog)->accept();
            });
        ASSERT_EQ(1, picker.exec());
        QStringList selected = picker.GetSelectedItems();
        // Sorted so that the comparison does not depend on the order in which the rows were
        // selected.
        selected.sort();
        EXPECT_EQ((QStringList{"g1", "g2"}), selected);
        EXPECT_EQ("Pick", picker.windowTitle().toStdString());
    }
    {
        GCVAVListSelectionDialog picker("Texts", {"one", "two"}, {"two"});
        // The preselected text is reported without the dialog ever being run.
        EXPECT_EQ(QStringList{"two"}, picker.GetSelectedItems());
    }
    {
        GCVAVUserSelectionDialog picker("Users", GTable<GCVASUser>());
        auto* list = picker.findChild<QListWidget*>("mMainList");
        // An empty list has no row to make current, and asking for the selection must still work.
        EXPECT_EQ(-1, list->currentRow());
        EXPECT_TRUE(picker.GetSelectedUsers().IsEmpty());
    }
    {
        GCVAVUserSelectionDialog picker("Users", Users({{"ZED", "zed"}, {"ANN", "Ann"}}));
        auto* list = picker.findChild<QListWidget*>("mMainList");
        EXPECT_EQ("Ann (ANN)", list->item(0)->text().toStdString());
        // Drops any initial selection, so that row 1 alone counts. The picker sorted "Ann (ANN)"
        // to the top, so row 1 is the first user passed in, and the answer has to map the row back
        // to that user.
        list->clearSelection();
        list->item(1)->setSelected(true);
        const GTable<GCVASUser> users = picker.GetSelectedUsers();
        ASSERT_EQ(1, users.GetCount());
        EXPECT_EQ("ZED", GStringToQString(users[0].GetLogonName()).toStdString());
    }
}
