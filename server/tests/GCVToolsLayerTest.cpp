/*
 * Checks the life cycle of GCVToolsLayer, whose static accessors reach objects shared by all its
 * instances. The first instance starts the executor and the foundation, later ones only raise a
 * count, and the release of the last one stops everything. Test objects posted to the executor
 * report through counters, so a test can tell whether an object was run, finished or deleted
 * unrun. Tests that depend on the stop first wait until the workers are known to be busy, and only
 * then release the layer.
 */
#include "server/app/GCVToolsLayer.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GPathName.h"
#include "server/core/GCVCActiveObject.h"
#include "server/settings/GCVTSettingsManager.h"
#include "support/ChildProcess.h"
#include "support/Gate.h"
#include "tests/programs/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Written by the workers and read by the test thread. Posted objects keep a reference to it, so
// each test declares it before the layer and it outlives them.
struct Tally
{
    Counter started;
    Counter finished;
    Counter deleted;
};

// Runs until the last tools layer has begun its release and the stop has
// emptied the queue, so a stop that did not wait for it would find it
// unfinished, and its worker can never take a queued object.
class RunsIntoTheStop : public GCVCActiveObject
{
public:
    explicit RunsIntoTheStop(Tally& tally) : mTally(tally) {}
    ~RunsIntoTheStop() override { mTally.deleted.Add(); }

    void Run() override
    {
        mTally.started.Add();
        // The deadline bounds the loop: if the release never begins, the object still finishes and
        // the test ends instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Both conditions are needed. With the count alone, a worker could become free while
        // objects are still queued and run one of them, which would upset the test that expects
        // none to start.
        while ((GCVToolsLayer::GetInstanceCount() > 0 || QueueIsEmpty() == false) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        mTally.finished.Add();
    }

    static bool QueueIsEmpty()
    {
        auto* executor = GCVToolsLayer::GetExecutor();
        // A missing executor counts as an empty queue, so the loop can also end once the accessor
        // has begun to return null.
        return executor == nullptr || executor->GetQueuedCount() == 0;
    }

private:
    Tally& mTally;
};

// Finishes at once. Started stays at zero if the object is dropped from the queue, while deleted
// rises either way, which tells the two fates apart.
class Quick : public GCVCActiveObject
{
public:
    explicit Quick(Tally& tally) : mTally(tally) {}
    ~Quick() override { mTally.deleted.Add(); }
    void Run() override
    {
        mTally.started.Add();
        mTally.finished.Add();
    }

private:
    Tally& mTally;
};

std::unique_ptr<GCVToolsLayer> MakeLayer()
{
    return std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
}

class GCVToolsLayerTest : public ::testing::Test
{
protected:
    // The hook and the stop bound are global, so they are put back even after a failed assertion;
    // otherwise a throwing hook would break the layers of later tests.
    ~GCVToolsLayerTest() override
    {
        gBasicFrameworkStartStepHookForTesting = nullptr;
        GCVToolsLayer::SetStopBound(30s);
    }
};

TEST_F(GCVToolsLayerTest, TheFirstInstanceStartsAndTheLastStopsTheOthersOnlyCount)
{
    // Counts are compared with this starting value rather than with zero, so the test also holds
    // if something else already keeps the foundation running.
    const int foundationStarts = GBasicFramework::GetStartCount();
    EXPECT_EQ(GCVToolsLayer::GetExecutor(), nullptr);
    auto first = MakeLayer();
    // The layer holds the foundation, and so do the common layer and the
    // network layer it starts.
    const int afterFirst = GBasicFramework::GetStartCount();
    EXPECT_GT(afterFirst, foundationStarts);
    auto* executor = GCVToolsLayer::GetExecutor();
    ASSERT_NE(executor, nullptr);
    EXPECT_EQ(executor->GetGreatestWorkers(), GCVToolsLayer::kGreatestActiveObjects);

    auto second = MakeLayer();
    EXPECT_EQ(GCVToolsLayer::GetInstanceCount(), 2);
    EXPECT_EQ(GBasicFramework::GetStartCount(), afterFirst);
    EXPECT_EQ(GCVToolsLayer::GetExecutor(), executor);

    first.reset();
    EXPECT_EQ(GCVToolsLayer::GetInstanceCount(), 1);
    EXPECT_EQ(GCVToolsLayer::GetExecutor(), executor) << "still running";
    Tally tally;
    GCVToolsLayer::PostActiveObject(std::make_unique<Quick>(tally));
    // Deletion is the last thing that happens to the object, so waiting for it also covers the run
    // and keeps the worker from touching the tally later.
    EXPECT_TRUE(tally.deleted.WaitFor(1));

    second.reset();
    EXPECT_EQ(GCVToolsLayer::GetInstanceCount(), 0);
    EXPECT_EQ(GCVToolsLayer::GetExecutor(), nullptr);
    EXPECT_EQ(GBasicFramework::GetStartCount(), foundationStarts);
}

TEST_F(GCVToolsLayerTest, ObjectsNotYetBuiltAreNull)
{
    EXPECT_EQ(GCVToolsLayer::GetConnectionTracker(), nullptr);
    auto layer = MakeLayer();
    EXPECT_EQ(GCVToolsLayer::GetSettingsManager(), nullptr);
    // The tracker lives as long as the layer.
    EXPECT_NE(GCVToolsLayer::GetConnectionTracker(), nullptr);
    EXPECT_EQ(GCVToolsLayer::GetAppSoapServer(), nullptr);
    EXPECT_EQ(GCVToolsLayer::GetClientSoapServer(), nullptr);
}

TEST_F(GCVToolsLayerTest, TheSettingsManagerLivesFromItsCreationToTheStop)
{
    const ScratchFolder folder;
    const std::string good = folder / "data/QuarlexCorvane_1.config";
    const std::string bad = folder / "bad.config";
    std::ofstream(bad) << "not a configuration";
    {
        auto layer = MakeLayer();
        GCVToolsLayer::CreateSettingsManager(GPathName(good.c_str()));
        GCVTSettingsManager* first = GCVToolsLayer::GetSettingsManager();
        ASSERT_NE(first, nullptr);
        GTable<GString> ids;
        // The test writes no file at the good path, yet the manager comes up with two groups.
        first->GetGroupIds(ids);
        EXPECT_EQ(ids.GetCount(), 2);

        // A file that does not load leaves the manager in place.
        EXPECT_THROW(GCVToolsLayer::CreateSettingsManager(GPathName(bad.c_str())), GException);
        EXPECT_EQ(GCVToolsLayer::GetSettingsManager(), first);

        GCVToolsLayer::CreateSettingsManager(GPathName(good.c_str()));
        ASSERT_NE(GCVToolsLayer::GetSettingsManager(), nullptr);
    }
    EXPECT_EQ(GCVToolsLayer::GetSettingsManager(), nullptr);
    // The path is the one that worked before; what is missing now is a living layer.
    EXPECT_THROW(GCVToolsLayer::CreateSettingsManager(GPathName(good.c_str())), GException);
}

TEST_F(GCVToolsLayerTest, TheStopWaitsForARunningObject)
{
    Tally tally;
    auto layer = MakeLayer();
    GCVToolsLayer::PostActiveObject(std::make_unique<RunsIntoTheStop>(tally));
    // Without this wait the object could still be queued at the release and be deleted unrun,
    // leaving finished at zero.
    ASSERT_TRUE(tally.started.WaitFor(1));
    layer.reset();
    EXPECT_EQ(tally.finished.Get(), 1);
    EXPECT_EQ(tally.deleted.Get(), 1);
}

TEST_F(GCVToolsLayerTest, TheStopDeletesQueuedObjectsUnrun)
{
    constexpr int kQueued = 5;
    Tally running;
    Tally queued;
    auto layer = MakeLayer();
    // One blocking object for each worker. None can finish while the layer lives, so whatever is
    // posted afterwards has to stay queued.
    for (int i = 0; i < GCVToolsLayer::kGreatestActiveObjects; ++i)
        GCVToolsLayer::PostActiveObject(std::make_unique<RunsIntoTheStop>(running));
    ASSERT_TRUE(running.started.WaitFor(GCVToolsLayer::kGreatestActiveObjects));
    for (int i = 0; i < kQueued; ++i)
        GCVToolsLayer::PostActiveObject(std::make_unique<Quick>(queued));
    // The exact count holds only because the wait above showed that all the blocking objects had
    // left the queue.
    EXPECT_EQ(GCVToolsLayer::GetExecutor()->GetQueuedCount(), kQueued);

    layer.reset();
    EXPECT_EQ(running.finished.Get(), GCVToolsLayer::kGreatestActiveObjects);
    EXPECT_EQ(running.deleted.Get(), GCVToolsLayer::kGreatestActiveObjects);
    EXPECT_EQ(queued.started.Get(), 0);
    EXPECT_EQ(queued.deleted.Get(), kQueued);
}

TEST_F(GCVToolsLayerTest, AnObjectBlockedForEverEndsTheProcessAfterTheBound)
{
    // The expected outcome is the end of the whole process, so it has to happen in a child and not
    // in the test program.
    ChildProcess child({QC_TEST_TOOLS_STOP_PROGRAM, "200"});
    ASSERT_TRUE(child.IsStarted());
    const std::string output = child.ReadAll(60s);
    int status = 0;
    ASSERT_TRUE(child.WaitForExit(30s, status));
    // An exit code exists only after a normal exit; a child killed by a signal stops here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(output.find(" GCVToolsLayer - 1 active object(s) still running, ending without teardown"),
              std::string::npos)
        << output;
}

TEST_F(GCVToolsLayerTest, AFailedStartLeavesNothingCounted)
{
    ASSERT_EQ(GBasicFramework::GetStartCount(), 0) << "the foundation must not run yet";
    // Throws from a step of the foundation's start, so the layer's constructor fails partway. The
    // assertion above matters because a foundation already running would not go through its start
    // steps again.
    gBasicFrameworkStartStepHookForTesting = [](const char*)
    { throw GSimpleException(GMessageID::kGeneralException); };
    EXPECT_THROW(MakeLayer(), GSimpleException);
    EXPECT_EQ(GCVToolsLayer::GetInstanceCount(), 0);
    EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
    EXPECT_EQ(GCVToolsLayer::GetExecutor(), nullptr);

    // Cleared before the second attempt, which would otherwise fail the same way. Its success
    // shows that the failed start left nothing that blocks a new one.
    gBasicFrameworkStartStepHookForTesting = nullptr;
    auto layer = MakeLayer();
    EXPECT_EQ(GCVToolsLayer::GetInstanceCount(), 1);
    EXPECT_NE(GCVToolsLayer::GetExecutor(), nullptr);
}
} // namespace
