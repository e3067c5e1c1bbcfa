// The group editor's user and group list: 2,000 users added, in shuffled
// order of their display texts, to a list that holds 50 groups, against a
// QStandardItemModel filled with the same 2,050 texts and then sorted.

#include "admin/views/GCVAVUserGroupModel.h"

#include "qtui/text/QtTextConversions.h"

#include "foundation/text/GString.h"

#include <QStandardItemModel>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "BenchEncodings.h"

namespace
{
constexpr int kUsers = 2000;
constexpr int kGroups = 50;

// Group names without a server.
class NamedGroupModel : public GCVAVUserGroupModel
{
protected:
    // Builds the name from the id alone, as "Group 1007" for 1007; the reference benchmark spells
    // its group texts the same way.
    QString FetchGroupName(const QString& id) override { return "Group " + id; }
};

GTable<GCVASUser> ShuffledUsers()
{
    std::vector<int> order(kUsers);
    for (int i = 0; i < kUsers; ++i)
        order[i] = i;
    // A fixed seed, so that runs add the users in the same order.
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    GTable<GCVASUser> users;
    for (int i : order)
    {
        // Adding 100000 keeps the names equally long: user100000 to user101999.
        const std::string name = "user" + std::to_string(100000 + i);
        users.Append(GCVASUser(GString(name.c_str()), GString(("Person " + std::to_string(i)).c_str())));
    }
    return users;
}

// Distinct ids in steps of seven: 1000, 1007 and so on up to 1343.
QStringList GroupIds()
{
    QStringList ids;
    for (int i = 0; i < kGroups; ++i)
        ids.append(QString::number(1000 + i * 7));
    return ids;
}

void UserGroupModelAddOurs(benchmark::State& state)
{
    EnsureEncodings();
    const GTable<GCVASUser> users = ShuffledUsers();
    const QStringList groups = GroupIds();
    for (auto _ : state)
    {
        // Each iteration needs a model that holds only the groups. Building it is not timed;
        // AddUsers and the row count are.
        state.PauseTiming();
        auto model = std::make_unique<NamedGroupModel>();
        model->AddGroups(groups);
        state.ResumeTiming();
        model->AddUsers(users);
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        // Destroyed while the clock is stopped, so freeing the rows does not count.
        model.reset();
        state.ResumeTiming();
    }
}

void UserGroupModelAddReference(benchmark::State& state)
{
    EnsureEncodings();
    QStringList texts;
    // The texts are converted once, before the loop, so the reference is timed without the
    // conversion.
    for (const GCVASUser& user : ShuffledUsers())
        texts.append(GStringToQString(user.GetDisplayText()));
    for (const QString& id : GroupIds())
        texts.append("Group " + id);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto model = std::make_unique<QStandardItemModel>();
        state.ResumeTiming();
        // The model takes ownership of each item and deletes it in the reset below. Creating the
        // items is timed.
        for (const QString& text : texts)
            model->appendRow(new QStandardItem(text));
        // One sort of column 0 after all rows are in, instead of keeping the order at each
        // insertion.
        model->sort(0);
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(UserGroupModelAddOurs)->Name("UserGroupModelAdd/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(UserGroupModelAddReference)->Name("UserGroupModelAdd/reference")->Unit(benchmark::kMillisecond);
