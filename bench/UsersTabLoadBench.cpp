// The Users tab's reload of 5,000 cached users, all of them to select,
// against a plain item model over the same sorted texts with one selection.

#include "AdminToolFixture.h"

#include "admin/tools/GCVATUserTool.h"
#include "admin/views/GCVAVMainUserWidget.h"

#include "qtui/text/QtTextConversions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr int kUsers = 5000;

// The tool layer on a stand-in server whose list the user tool caches.
struct UsersSetup
{
    // The order of the steps matters: the script gets its users before the client detects the
    // server, and the tool layer is started before its client and user tool are fetched.
    UsersSetup()
    {
        // Qt picks its platform plugin when the application object is built, so this must come
        // first. The last argument replaces a value already set.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps referring to argc and argv for its whole life, so they are static.
        static int argc = 1;
        static char name[] = "qc_bench";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. If one exists already, it is used and
        // mApplication stays empty.
        if (QApplication::instance() == nullptr)
            mApplication = std::make_unique<QApplication>(argc, argv);
        InstallAdminApplicationInfo();
        GUserMessage::SetInstance(new RecordingUserMessage());
        for (int i = 0; i < kUsers; ++i)
        {
            GCVAServiceSoap::User user;
            // 7919 shares no factor with 5000, so the products run through each number from 0 to
            // 4999 once, out of order: 0, 2919, 838 and so on. The largest product, about 39.6
            // million, fits an int.
            const std::string number = std::to_string((i * 7919) % kUsers);
            user.mLogonName = "USER" + number;
            user.mDisplayName = "User " + number;
            mServer.GetScript().mUsers.mUsers.push_back(user);
        }
        GCVATMainTool::Startup(GPathName());
        GCVATClient* client = GCVATMainTool::Get()->GetClient();
        client->SetDetectionSeconds(0);
        client->SetPortRange(GRangeList(std::to_string(mServer.GetPort()).c_str()));
        client->DetectServer();
        mUsers = GCVATMainTool::Get()->GetUserTool()->GetUsers();
        for (const GCVASUser& user : mUsers)
            mTexts.append(GStringToQString(user.GetDisplayText()));
        // ShowsAllSelected compares row by row, so these texts must be in the order that the tab
        // shows.
        std::sort(mTexts.begin(), mTexts.end(),
                  [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    }

    std::unique_ptr<QApplication> mApplication;
    StandInManager mServer;
    GTable<GCVASUser> mUsers;
    QStringList mTexts;
};

UsersSetup& Setup()
{
    // Created on the first call, shared by both benchmarks and never deleted, so no Qt object in
    // it is destroyed during static destruction.
    static UsersSetup* setup = new UsersSetup();
    return *setup;
}

// Whether the tab shows the reference's texts in its order, all selected.
bool ShowsAllSelected(const GCVAVMainUserWidget& widget, const QStringList& texts)
{
    const QStandardItemModel& model = *widget.GetModel();
    // Equal counts also keep texts[row] within range in the loop below.
    if (model.rowCount() != texts.size())
        return false;
    for (int row = 0; row < model.rowCount(); ++row)
    {
        if (model.item(row)->text() != texts[row])
            return false;
    }
    return widget.GetList()->selectionModel()->selectedRows().size() == texts.size();
}

void UsersTabLoadOurs(benchmark::State& state)
{
    UsersSetup& setup = Setup();
    GCVAVMainUserWidget widget;
    // An untimed first load whose result is checked. The timed reloads then replace a full list,
    // not an empty one.
    widget.Reload(setup.mUsers);
    if (!ShowsAllSelected(widget, setup.mTexts))
    {
        state.SkipWithError("the tab does not show the reference's rows, all selected");
        return;
    }
    for (auto _ : state)
    {
        widget.Reload(setup.mUsers);
        benchmark::DoNotOptimize(widget.GetModel()->rowCount());
    }
}

void UsersTabLoadReference(benchmark::State& state)
{
    UsersSetup& setup = Setup();
    QStandardItemModel model;
    // Declared after the model, so the view is destroyed first.
    QListView view;
    view.setModel(&model);
    for (auto _ : state)
    {
        // Deletes the items of the previous iteration. The reset also empties the view's
        // selection, so each round starts from nothing.
        model.clear();
        QList<QStandardItem*> items;
        items.reserve(setup.mTexts.size());
        for (const QString& text : setup.mTexts)
            items.append(new QStandardItem(text));
        // Adds all rows in one insertion, so the view is notified once instead of 5,000 times. The
        // model now owns the items.
        model.invisibleRootItem()->appendRows(items);
        // One range from the first row to the last selects everything in a single step.
        QItemSelection selection(model.index(0, 0), model.index(model.rowCount() - 1, 0));
        view.selectionModel()->select(selection, QItemSelectionModel::Select);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
} // namespace

BENCHMARK(UsersTabLoadOurs)->Name("UsersTabLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(UsersTabLoadReference)->Name("UsersTabLoad/reference")->Unit(benchmark::kMillisecond);
