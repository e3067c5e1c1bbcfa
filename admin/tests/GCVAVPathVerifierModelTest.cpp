/*
 * Checks a list model of paths: adding, finding, editing, removing and sorting rows, and marking a
 * row whose path the verifier reports as bad. Tests fill the model through SetPaths() or
 * AddPath(), read it back through GetPaths() and count its signals. Only the last test uses the
 * verifier, which works on its own thread and reports through the event loop, so that test has to
 * wait for the news.
 */
#include "viewsupport/ViewTestSupport.h"

#include "admin/tools/GCVATPathVerifier.h"
#include "admin/views/GCVAVPathVerifierModel.h"

#include <QBrush>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace
{
GTable<GPathName> Paths(std::initializer_list<const char*> texts)
{
    GTable<GPathName> paths;
    for (const char* text : texts)
        paths.Append(GPathName(text));
    return paths;
}

// Goes through GetPaths() and not data(), so the comparison sees the stored paths, duplicates and
// empty ones included.
std::vector<std::string> Rows(const GCVAVPathVerifierModel& model)
{
    std::vector<std::string> rows;
    for (const GPathName& path : model.GetPaths())
        rows.push_back(GPathNameToQString(path).toStdString());
    return rows;
}

// Builds the server's answer for a path that has a problem. A path without an entry in the script
// counts as good.
GCVAServiceSoap::LngStringRV Problem(const char* message)
{
    GCVAServiceSoap::LngStringRV answer;
    answer.mLngString = message;
    return answer;
}

using GCVAVPathVerifierModelTest = ViewTest<StandInToolTest>;
} // namespace

TEST_F(GCVAVPathVerifierModelTest, PathsDifferingInCaseAreTwoRows)
{
    GCVAVPathVerifierModel model;
    model.AddPath(GPathName("/srv/Presets"));
    model.AddPath(GPathName("/srv/presets"));
    // Created after the first two additions, so it counts only what the repeated one emits, which
    // must be nothing.
    QSignalSpy changed(&model, &GCVAVPathVerifierModel::changed);
    model.AddPath(GPathName("/srv/Presets"));
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ((std::vector<std::string>{"/srv/Presets", "/srv/presets"}), Rows(model));

    // A find needs the whole path in the same case: neither /srv/PRESETS nor the parent /srv
    // matches. Row -1 is that of an invalid index, meaning not found.
    const struct
    {
        const char* mText;
        int mRow;
    } kFinds[] = {{"/srv/Presets", 0}, {"/srv/presets", 1}, {"/srv/PRESETS", -1}, {"/srv", -1}};
    for (const auto& find : kFinds)
        EXPECT_EQ(find.mRow, model.FindPath(QString(find.mText), GCVAVPathVerifierModel::kPathRole).row())
            << find.mText;

    model.RemovePath(GPathName("/srv/presets"));
    EXPECT_EQ((std::vector<std::string>{"/srv/Presets"}), Rows(model));
    // Removing a path that differs only in case must leave the list as it is.
    model.RemovePath(GPathName("/srv/PRESETS"));
    EXPECT_EQ((std::vector<std::string>{"/srv/Presets"}), Rows(model));
}

TEST_F(GCVAVPathVerifierModelTest, DuplicatesComeAsGivenAndInPlaceEditsNormalise)
{
    GCVAVPathVerifierModel model;
    // SetPaths() keeps duplicates, whereas AddPath() ignores a path that is already there.
    model.SetPaths(Paths({"/a", "/b", "/a"}));
    EXPECT_EQ((std::vector<std::string>{"/a", "/b", "/a"}), Rows(model));
    // The dot is dropped and x is cancelled by the two dots after it, which leaves /a. An edit may
    // therefore create a duplicate too.
    EXPECT_TRUE(model.setData(model.index(1), "/a/./x/..", Qt::EditRole));
    EXPECT_EQ((std::vector<std::string>{"/a", "/a", "/a"}), Rows(model));
    EXPECT_FALSE(model.setData(model.index(1), "/c", Qt::DecorationRole));
    // With three rows, index 3 is one past the end, so both writing and reading are refused.
    EXPECT_FALSE(model.setData(model.index(3), "/c", Qt::EditRole));
    EXPECT_FALSE(model.data(model.index(3), Qt::DisplayRole).isValid());
}

TEST_F(GCVAVPathVerifierModelTest, InsertionsAndRemovalsThatDoNotFitAreRefused)
{
    GCVAVPathVerifierModel model;
    model.SetPaths(Paths({"/a", "/b"}));
    // With two rows, positions 0 to 2 are valid and 2 appends. Position 3 and a count of zero are
    // refused.
    EXPECT_FALSE(model.insertRows(3, 1));
    EXPECT_FALSE(model.insertRows(0, 0));
    EXPECT_TRUE(model.insertRows(2, 2));
    EXPECT_EQ((std::vector<std::string>{"/a", "/b", "", ""}), Rows(model));
    // Four rows are present, and removing two from row 3 would reach past the end. The request is
    // refused as a whole, not cut down to the one row that exists.
    EXPECT_FALSE(model.removeRows(3, 2));
    EXPECT_TRUE(model.removeRows(2, 2));
    EXPECT_EQ(Qt::ItemIsDropEnabled, model.flags(QModelIndex()));
    EXPECT_TRUE(model.flags(model.index(0)).testFlags(Qt::ItemIsEditable | Qt::ItemIsDragEnabled));
    EXPECT_EQ(Qt::CopyAction | Qt::MoveAction, model.supportedDropActions());
}

TEST_F(GCVAVPathVerifierModelTest, SelectedRowsAreRemovedFromTheBottomUp)
{
    GCVAVPathVerifierModel model;
    model.SetPaths(Paths({"/0", "/1", "/2", "/3", "/4"}));
    std::vector<int> removed;
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&removed](const QModelIndex&, int first, int) { removed.push_back(first); });
    // The invalid index in the middle must be skipped without disturbing the others.
    model.RemoveIndexes({model.index(1), QModelIndex(), model.index(3)});
    // The order matters: removing row 1 first would move /3 up to row 2, and removing row 3 would
    // then take /4.
    EXPECT_EQ((std::vector<int>{3, 1}), removed);
    EXPECT_EQ((std::vector<std::string>{"/0", "/2", "/4"}), Rows(model));
}

TEST_F(GCVAVPathVerifierModelTest, TheSelectionFollowsItsPathsThroughASort)
{
    GCVAVPathVerifierModel model;
    model.SetPaths(Paths({"/b", "/d", "/a", "/c"}));
    // A selection model follows rows through persistent indexes, so it stays right only if the
    // model updates those while sorting.
    QItemSelectionModel selection(&model);
    selection.select(model.index(0), QItemSelectionModel::Select);
    selection.select(model.index(2), QItemSelectionModel::Select);
    QSignalSpy changed(&model, &GCVAVPathVerifierModel::changed);
    // The selected /b moves from row 0 to row 2 and /a from row 2 to row 3. A selection left at
    // rows 0 and 2 would hold /d and /b.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ((std::vector<std::string>{"/d", "/c", "/b", "/a"}), Rows(model));
    EXPECT_EQ(1, changed.count());
    std::vector<std::string> selected;
    for (const QModelIndex& index : selection.selectedIndexes())
        selected.push_back(index.data(GCVAVPathVerifierModel::kPathRole).toString().toStdString());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ((std::vector<std::string>{"/a", "/b"}), selected);
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ((std::vector<std::string>{"/a", "/b", "/c", "/d"}), Rows(model));
}

TEST_F(GCVAVPathVerifierModelTest, AVerifierUpdateTouchesOnlyItsOwnRow)
{
    mServer.GetScript().mPaths["/a"] = Problem("s 5206018 0");
    GCVAVPathVerifierModel model;
    // /a sits between a path below it and an unrelated one, so an update that matched by prefix
    // would also touch row 0.
    model.SetPaths(Paths({"/a/b", "/a", "/z"}));
    std::vector<int> rows;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&rows](const QModelIndex& top, const QModelIndex& bottom)
                     {
                         EXPECT_EQ(top, bottom);
                         rows.push_back(top.row());
                     });
    QSignalSpy changed(&model, &GCVAVPathVerifierModel::changed);
    GCVATPathVerifier* verifier = Tools()->GetPathVerifier();
    verifier->AddPath(GPathName("/a"));
    ASSERT_TRUE(WaitUntil([&] { return !rows.empty(); }));
    // The other check's news would come through the same queue.
    verifier->AddPath(GPathName("/elsewhere"));
    // Waits until the verifier's thread has ended, for at most a minute, and then delivers what is
    // still queued. Only after both steps is it certain that /elsewhere caused no change in the
    // model.
    ASSERT_TRUE(verifier->wait(QDeadlineTimer(60000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<int>{1}, rows);
    EXPECT_EQ(1, changed.count());

    const QModelIndex bad = model.index(1);
    EXPECT_EQ("Path does not exist.", model.data(bad, Qt::ToolTipRole).toString().toStdString());
    EXPECT_FALSE(model.data(bad, Qt::DecorationRole).value<QIcon>().isNull());
    const QBrush brush = model.data(bad, Qt::ForegroundRole).value<QBrush>();
    EXPECT_EQ(QColor(255, 0, 0), brush.color());
    EXPECT_EQ(Qt::SolidPattern, brush.style());
    // Row 0 holds /a/b, whose parent is bad, but the problem must not spread to it.
    for (int role : {int(Qt::ToolTipRole), int(Qt::DecorationRole), int(Qt::ForegroundRole)})
        EXPECT_FALSE(model.data(model.index(0), role).isValid()) << role;

    // Made good: the next paint shows none of it.
    mServer.GetScript().mPaths.clear();
    // Adding the same path again makes the verifier check it anew, and the good result must arrive
    // as a second change of the row.
    verifier->AddPath(GPathName("/a"));
    ASSERT_TRUE(WaitUntil([&] { return rows.size() == 2; }));
    for (int role : {int(Qt::ToolTipRole), int(Qt::DecorationRole), int(Qt::ForegroundRole)})
        EXPECT_FALSE(model.data(bad, role).isValid()) << role;
    EXPECT_EQ("/a", model.data(bad, Qt::DisplayRole).toString().toStdString());
}
