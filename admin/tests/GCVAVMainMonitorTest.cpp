/*
 * Runs the connection monitor's table against a scripted server and compares rows, icons, sort
 * order, selection, messages and recorded server calls. SetUp scripts four connections and three
 * known users, which leaves ghost as the one connected user who is not known. The widget is built
 * on the first call to Widget(), so a test can still change the script before that. Data reaches
 * the table when the model is refreshed, either directly or by showing the widget. The header
 * layout lives in a settings file that outlasts a widget, so its key is removed before each test.
 */
#include "AdminToolFixture.h"

#include "admin/app/GCVAResources.h"
#include "admin/tools/GCVATUserTool.h"
#include "admin/views/GCVAVMainMonitorModel.h"
#include "admin/views/GCVAVMainMonitorWidget.h"

#include "qtui/core/GQUIFramework.h"
#include "qtui/text/QtPathConversions.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPixmap>
#include <QSettings>
#include <QTableView>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Dates are shown in local time; the expected texts are UTC.
const bool gUtc = [] { return setenv("TZ", "UTC", 1) == 0; }();

// An empty disconnected text makes an open connection: mHasDisconnected turns false, and
// mDisconnected repeats the connected date so that the field is not left empty. The flag alone
// tells the two kinds apart.
GCVAServiceSoap::ConnectionInfo Connection(const std::string& user, const std::string& connected,
                                           const std::string& disconnected, const std::string& client,
                                           const std::string& address = "10.0.0.1")
{
    GCVAServiceSoap::ConnectionInfo info;
    info.mUserName = user;
    info.mIPAddress = address;
    info.mConnected.mDateTime = connected;
    info.mHasDisconnected = !disconnected.empty();
    info.mDisconnected.mDateTime = disconnected.empty() ? connected : disconnected;
    info.mAdditionalClientInfo = client;
    return info;
}

// The fixture pairs an upper-case logon name such as ZED with the display name Zed, which is the
// spelling the connection records use.
GCVAServiceSoap::User User(const std::string& logon, const std::string& display)
{
    GCVAServiceSoap::User user;
    user.mLogonName = logon;
    user.mDisplayName = display;
    return user;
}

// Reads the display texts from top to bottom in the model's current order, so one comparison
// checks both content and sorting.
std::vector<std::string> Column(const QAbstractItemModel& model, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.index(row, column).data().toString().toStdString());
    return texts;
}

// Compares the pixels, because QPixmap has no equality operator. A value that holds no pixmap
// converts to a null one, which differs from a loaded resource.
bool ShowsIcon(const QVariant& value, const char* resource)
{
    return value.value<QPixmap>().toImage() == QPixmap(resource).toImage();
}

// Matches the whole recorded text including its arguments, so AddUser(ghost) is not counted when
// asking for AddUser. The cast lets the result be compared with unsigned literals.
size_t CountCalls(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

class GCVAVMainMonitorTest : public StandInToolTest
{
protected:
    void SetUp() override
    {
        // The variable was set during static initialisation, before a date is converted. If that
        // failed, the assertion skips the test body instead of letting the date texts mismatch.
        ASSERT_TRUE(gUtc);
        GCVAInitResources();
        StandInToolTest::SetUp();
        // ann, then two open connections, then an ended one with no client
        // text.
        mServer.GetScript().mRecent.mList = {
            Connection("ann", "D:20261101093000Z", "D:20261101100000Z", "Desktop 26"),
            Connection("Zed", "D:20261102080000Z", "", "Desktop 26", "10.0.0.9"),
            Connection("ghost", "D:20261103080000Z", "", "Desktop 25", "10.0.0.5"),
            Connection("bob", "D:20261101070000Z", "D:20261101071500Z", ""),
        };
        // ghost is left out on purpose: its row must get the icon for unknown users, and it is the
        // user that can still be added.
        mServer.GetScript().mUsers.mUsers = {User("ANN", "ann"), User("ZED", "Zed"), User("BOB", "bob")};
        // Each test starts with the header as the widget sets it up.
        QSettings(HeaderFile(), QSettings::IniFormat).remove("State/QHeaderView_mUsersTable");
    }

    static QString HeaderFile() { return PathToQString(GetUIGeometrySettingsPath()); }

    void TearDown() override
    {
        // Destroying the widget also saves its header state, and it has to happen while the tools
        // set up by the base class are still there.
        mWidget.reset();
        StandInToolTest::TearDown();
    }

    // Returns the same widget until mWidget is reset, after which the next call builds a new one.
    // Ownership stays with mWidget, so callers must not delete the result or keep it across a
    // reset.
    GCVAVMainMonitorWidget* Widget()
    {
        if (!mWidget)
            mWidget = std::make_unique<GCVAVMainMonitorWidget>();
        return mWidget.get();
    }

    // Selects the rows whose user is one of the names.
    void Select(const std::vector<QString>& names)
    {
        QTableView* table = Widget()->GetTable();
        // The loop below only adds to the selection, so the old one has to go first. Whole rows
        // are selected because selectedRows() reports a row only when all its columns are
        // selected.
        table->clearSelection();
        for (int row = 0; row < table->model()->rowCount(); ++row)
            for (const QString& name : names)
                if (table->model()->index(row, 0).data().toString() == name)
                    table->selectionModel()->select(table->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Sorted by name, so the result does not depend on row order and can be compared before and
    // after the table is sorted.
    std::vector<std::string> SelectedUsers()
    {
        std::vector<std::string> names;
        for (const QModelIndex& index : Widget()->GetTable()->selectionModel()->selectedRows(0))
            names.push_back(index.data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<GCVAVMainMonitorWidget> mWidget;
};
} // namespace

TEST_F(GCVAVMainMonitorTest, RowsShowDatesUnknownAndOpenConnections)
{
    GCVAVMainMonitorModel* model = Widget()->GetModel();
    model->Refresh();
    ASSERT_EQ(4, model->rowCount());
    // Sorted by Disconnected, descending: open connections first, latest first.
    EXPECT_EQ((std::vector<std::string>{"ghost", "Zed", "ann", "bob"}), Column(*model, 0));
    // The day comes first: D:20261101093000Z is shown as 01/11/2026 09:30:00. The hour stays the
    // same only because the time zone is UTC.
    EXPECT_EQ((std::vector<std::string>{"03/11/2026 08:00:00", "02/11/2026 08:00:00", "01/11/2026 09:30:00",
                                        "01/11/2026 07:00:00"}),
              Column(*model, 1));
    // "no" marks a connection that is still open. bob's ended at 07:15, but without a client text
    // the row shows unknown for the end, the address and the client, while the connected date is
    // still shown.
    EXPECT_EQ((std::vector<std::string>{"no", "no", "01/11/2026 10:00:00", "unknown"}), Column(*model, 2));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.5", "10.0.0.9", "10.0.0.1", "unknown"}), Column(*model, 3));
    EXPECT_EQ((std::vector<std::string>{"Desktop 25", "Desktop 26", "Desktop 26", "unknown"}),
              Column(*model, 4));
    EXPECT_EQ("User", model->headerData(0, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ("Client Application", model->headerData(4, Qt::Horizontal).toString().toStdString());
    // Row 0 is ghost, who is missing from the user list and gets the grey icon; row 1 is Zed, who
    // is known. Only the user column is expected to carry an icon.
    EXPECT_TRUE(ShowsIcon(model->index(0, 0).data(Qt::DecorationRole), ":/QCVAVResources/UserGrey.png"));
    EXPECT_TRUE(ShowsIcon(model->index(1, 0).data(Qt::DecorationRole), ":/QCVAVResources/User.png"));
    EXPECT_FALSE(model->index(0, 1).data(Qt::DecorationRole).isValid());
    // Outside the rows: the empty record.
    EXPECT_EQ("unknown", model->index(9, 2).data().toString().toStdString());
    EXPECT_TRUE(model->GetRow(model->index(9, 0)).mUserName.isEmpty());
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVAVMainMonitorTest, SortTable)
{
    GCVAVMainMonitorModel* model = Widget()->GetModel();
    model->Refresh();
    struct Case
    {
        int mColumn;
        Qt::SortOrder mOrder;
        std::vector<std::string> mUsers;
    };
    const Case cases[] = {
        {0, Qt::AscendingOrder, {"Zed", "ann", "bob", "ghost"}},
        {0, Qt::DescendingOrder, {"ghost", "bob", "ann", "Zed"}},
        {1, Qt::AscendingOrder, {"bob", "ann", "Zed", "ghost"}},
        // Ended first, earliest end first; then open ones, earliest connection first.
        {2, Qt::AscendingOrder, {"bob", "ann", "Zed", "ghost"}},
        {2, Qt::DescendingOrder, {"ghost", "Zed", "ann", "bob"}},
        {3, Qt::AscendingOrder, {"ann", "bob", "ghost", "Zed"}},
        {4, Qt::AscendingOrder, {"bob", "ghost", "Zed", "ann"}},
    };
    for (const Case& c : cases)
    {
        // Each case starts from the order the previous one left, so the result must not depend on
        // the starting order.
        model->sort(c.mColumn, c.mOrder);
        std::vector<std::string> users = Column(*model, 0);
        // Equal keys come in no defined order: ann and bob share an
        // address, ann and Zed a client text.
        if (c.mColumn == 3)
            std::sort(users.begin(), users.begin() + 2);
        // Sorting the tied pair by character code gives Zed, ann, which is how the expected list
        // has it.
        if (c.mColumn == 4)
            std::sort(users.begin() + 2, users.end());
        EXPECT_EQ(c.mUsers, users) << c.mColumn << " " << c.mOrder;
    }
}

TEST_F(GCVAVMainMonitorTest, FailedRefreshKeepsTheRows)
{
    GCVAVMainMonitorModel* model = Widget()->GetModel();
    model->Refresh();
    ASSERT_EQ(4, model->rowCount());
    // A call named in mFaults fails from now on, so the first refresh succeeds and the second does
    // not. The four rows already loaded must survive it.
    mServer.GetScript().mFaults = {"GetRecentSynchronize"};
    model->Refresh();
    EXPECT_EQ(4, model->rowCount());
    // One failure must give exactly one message for the user; the name of the failed step is
    // looked for in the dump.
    auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not retrieve monitor data", entries[0].mTitle);
    EXPECT_EQ("The connection with Quarlex Corvane Service could not be established.", entries[0].mText);
    EXPECT_NE(std::string::npos, mDump->GetText().find("Get recent synchronize"));
}

TEST_F(GCVAVMainMonitorTest, ShowingTheTabRefreshes)
{
    Widget()->show();
    // The calls are not cleared beforehand, so the count covers construction as well: building and
    // showing the widget must load the connections once in total.
    EXPECT_EQ(1u, CountCalls(mServer.GetCalls(), "GetRecentSynchronize()"));
    EXPECT_EQ(4, Widget()->GetModel()->rowCount());
}

TEST_F(GCVAVMainMonitorTest, SortedRecordsStaySelected)
{
    Widget()->GetModel()->Refresh();
    Select({"ghost", "bob"});
    ASSERT_EQ((std::vector<std::string>{"bob", "ghost"}), SelectedUsers());
    // ghost moves from row 0 to row 3 and bob from row 3 to row 2. A selection kept by row number
    // would now hold Zed and ghost.
    Widget()->GetTable()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ((std::vector<std::string>{"bob", "ghost"}), SelectedUsers());
    Widget()->GetTable()->sortByColumn(3, Qt::DescendingOrder);
    EXPECT_EQ((std::vector<std::string>{"bob", "ghost"}), SelectedUsers());
}

TEST_F(GCVAVMainMonitorTest, AddToUsersListAddsThePickedUsersAfterASort)
{
    Widget()->GetModel()->Refresh();
    Select({"ghost"});
    // Moves ghost from row 0 to row 3. An index remembered by number would now add Zed.
    Widget()->GetTable()->sortByColumn(0, Qt::AscendingOrder);
    mServer.ClearCalls();
    Widget()->AddSelectedUsers();
    const auto calls = mServer.GetCalls();
    EXPECT_EQ(1u, CountCalls(calls, "AddUser(ghost)"));
    // Reloading the user list is allowed any number of times. What remains after subtracting those
    // calls must be the single AddUser, so nobody else was added.
    EXPECT_EQ(1u, calls.size() - CountCalls(calls, "GetUserNames()"));
}

TEST_F(GCVAVMainMonitorTest, AddActionFollowsTheSelectionAtTheClick)
{
    // The widget needs a size and must be shown so that the rows have real positions for
    // visualRect(). Showing it also loads the rows.
    Widget()->resize(800, 400);
    Widget()->show();
    QTableView* table = Widget()->GetTable();
    // Gives the centre of the user's first cell in viewport coordinates, which is what
    // UpdateAddAction() is given here, or (-1, -1) when no row has that name.
    const auto rowPoint = [table](const QString& name)
    {
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 0).data().toString() == name)
                return table->visualRect(table->model()->index(row, 0)).center();
        return QPoint(-1, -1);
    };
    Select({"ghost"});
    Widget()->UpdateAddAction(rowPoint("ghost"));
    EXPECT_TRUE(Widget()->GetAddAction()->isEnabled());
    // A row that is not selected, or no row at all.
    Widget()->UpdateAddAction(rowPoint("ann"));
    EXPECT_FALSE(Widget()->GetAddAction()->isEnabled());
    // Two pixels above the bottom edge lies below the four rows, so the point hits empty space
    // although ghost is still selected.
    Widget()->UpdateAddAction(QPoint(5, table->viewport()->height() - 2));
    EXPECT_FALSE(Widget()->GetAddAction()->isEnabled());
    // Only known users selected.
    Select({"ann"});
    Widget()->UpdateAddAction(rowPoint("ann"));
    EXPECT_FALSE(Widget()->GetAddAction()->isEnabled());
    EXPECT_EQ(2, Widget()->GetMenu()->actions().size());
}

TEST_F(GCVAVMainMonitorTest, RepaintsAskTheServerNothing)
{
    Widget()->resize(800, 400);
    Widget()->show();
    QTableView* table = Widget()->GetTable();
    // Paints once with the cache filled, so that the later paints differ only in that the cache
    // has been emptied.
    table->grab();
    // Adding a user empties the user tool's cache; the next paint must not
    // reload it.
    mServer.GetScript().mUsers.mUsers.push_back(User("GHOST", "ghost"));
    GCVATMainTool::Get()->GetUserTool()->AddUsers({"ghost"});
    // Adding the user may itself ask for the names, so the count starts only after it. The first
    // of the two paints below is the one that meets the empty cache.
    mServer.ClearCalls();
    table->viewport()->grab();
    table->viewport()->grab();
    EXPECT_EQ(0u, CountCalls(mServer.GetCalls(), "GetUserNames()"));
    // The added user's row shows the known-user icon.
    EXPECT_TRUE(ShowsIcon(table->model()->index(0, 0).data(Qt::DecorationRole), ":/QCVAVResources/User.png"));
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVAVMainMonitorTest, HeaderSavedByUserReopensSortedByUser)
{
    Widget()->GetModel()->Refresh();
    // Without a saved state the table starts sorted by column 2, which holds only because SetUp
    // removed the key.
    EXPECT_EQ(2, Widget()->GetTable()->horizontalHeader()->sortIndicatorSection());
    Widget()->GetTable()->sortByColumn(0, Qt::AscendingOrder);
    // Destroying the widget is what writes the header state. The next Widget() call builds a new
    // one that reads it back.
    mWidget.reset();
    EXPECT_TRUE(QSettings(HeaderFile(), QSettings::IniFormat).contains("State/QHeaderView_mUsersTable"));

    Widget()->GetModel()->Refresh();
    EXPECT_EQ(0, Widget()->GetTable()->horizontalHeader()->sortIndicatorSection());
    // The restored arrow is not enough: the new model must really be sorted by user as well.
    EXPECT_EQ((std::vector<std::string>{"Zed", "ann", "bob", "ghost"}), Column(*Widget()->GetModel(), 0));
}
