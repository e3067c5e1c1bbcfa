/*
 * Checks that the foundation's starts and stops are counted: the first Initialize builds the
 * singletons, nested ones raise only the count, and the Terminate that brings it back to zero
 * tears them down. The tests watch this from outside, through the singleton pointers, the start
 * count and the number of blocks the allocator has cached. Failed starts are forced by installing
 * a hook and naming the step that must throw. All of this is process-wide state, so every
 * successful Initialize here is paired with a Terminate.
 */
#include "foundation/core/GAllocator.h"
#include "foundation/core/GAllocatorIdler.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GIdleTimeManager.h"
#include "foundation/core/GReceiver.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/linux/PLinuxPlatformEncodingFactory.h"
#include "foundation/system/GUserMessageHandler.h"
#include "support/FrameworkStartTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
class Counter : public GReceiver<GEmptyMessage>
{
public:
    // IDs are kept in order of arrival, so comparing the vector checks both which signals came and
    // their sequence.
    void Receive(int32_t signalID, const GEmptyMessage&) override { mIDs.push_back(signalID); }
    std::vector<int32_t> mIDs;
};

// Needs both singletons. With only one of them alive, Started and Stopped are both false, so a
// half-started foundation fails either check.
bool Started()
{
    return GAllocatorIdler::GetInstance() != nullptr && GIdleTimeManager::GetInstance() != nullptr;
}

bool Stopped()
{
    return GAllocatorIdler::GetInstance() == nullptr && GIdleTimeManager::GetInstance() == nullptr;
}

// Leaves one block in the allocator's free lists.
void CacheOneBlock()
{
    // Free takes the size again, and CachedBlocks asks about the same 700, so the three calls must
    // keep the same number.
    GAllocator::GetInstance().Free(GAllocator::GetInstance().Allocate(700), 700);
}

// With QC_ALLOCATOR_PASSTHROUGH the callers are compiled out, and the attribute prevents an
// unused-function warning.
[[maybe_unused]] int CachedBlocks()
{
    return GAllocator::GetInstance().GetCachedBlockCount(700);
}

using framework_test::FailNamedStep;
using framework_test::gFailingStep;

class GBasicFrameworkTest : public framework_test::StartStopTest
{
};
} // namespace

TEST_F(GBasicFrameworkTest, NestedStartsAndStopsRunEachSequenceOnce)
{
    ASSERT_TRUE(Stopped());
    EXPECT_TRUE(GBasicFramework::Initialize());
    EXPECT_TRUE(Started());
    // Saved after the first start, so that the nested starts can be shown to leave the same
    // objects in place.
    GAllocatorIdler* idler = GAllocatorIdler::GetInstance();
    GIdleTimeManager* manager = GIdleTimeManager::GetInstance();
    EXPECT_TRUE(GBasicFramework::Initialize());
    EXPECT_TRUE(GBasicFramework::Initialize());
    EXPECT_EQ(GBasicFramework::GetStartCount(), 3);
    EXPECT_EQ(GAllocatorIdler::GetInstance(), idler) << "a nested start must not start again";
    EXPECT_EQ(GIdleTimeManager::GetInstance(), manager);

    // Three starts need three stops. The count reads 2, 1 and 0, and the singletons are still
    // there at 2 and 1. A block is cached before each stop, so the zero afterwards is the work of
    // that stop.
    for (int remaining = 2; remaining >= 0; --remaining)
    {
        CacheOneBlock();
        GBasicFramework::Terminate();
        EXPECT_EQ(GBasicFramework::GetStartCount(), remaining);
        EXPECT_EQ(Started(), remaining > 0);
#if !defined(QC_ALLOCATOR_PASSTHROUGH)
        EXPECT_EQ(CachedBlocks(), 0) << "every stop empties the allocator's caches";
#endif
    }
    EXPECT_TRUE(Stopped());
}

TEST_F(GBasicFrameworkTest, StopWithoutStartOnlyEmptiesTheCaches)
{
    CacheOneBlock();
    // Two surplus stops must leave the count at 0. Were it to fall to -2, the next Initialize
    // would not count as a first start.
    GBasicFramework::Terminate();
    GBasicFramework::Terminate();
    EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
    EXPECT_TRUE(Stopped());
#if !defined(QC_ALLOCATOR_PASSTHROUGH)
    EXPECT_EQ(CachedBlocks(), 0);
#endif
    // A start after that is a first start.
    GBasicFramework::Initialize();
    EXPECT_TRUE(Started());
    GBasicFramework::Terminate();
    EXPECT_TRUE(Stopped());
}

TEST_F(GBasicFrameworkTest, ScopeObjectKeepsTheFoundationRunning)
{
    {
        // The constructor starts the foundation and the destructor stops it at the closing brace,
        // hence the inner block.
        GBasicFramework framework;
        EXPECT_TRUE(Started());
        EXPECT_EQ(GBasicFramework::GetStartCount(), 1);
    }
    EXPECT_TRUE(Stopped());
}

TEST_F(GBasicFrameworkTest, StopEmptiesTheSignalRegistryAndStartRebuildsIt)
{
    Counter listener;
    GBasicFramework::Initialize();
    // The first units-changed signal goes out while only 7001 is listened to, so it leaves no
    // entry. Only the second one, sent after Listen(105), is recorded.
    listener.Listen(7001);
    GBasicFramework::SendUnitsChangedSignal();
    listener.Listen(105);
    GBasicFramework::SendUnitsChangedSignal();
    EXPECT_EQ(listener.mIDs, (std::vector<int32_t>{105}));
    GBasicFramework::Terminate();

    GBasicFramework::Initialize();
    // Drops the 105 from the first run. The listener does not call Listen again, so an entry after
    // this point would come from a registration that survived the stop.
    listener.mIDs.clear();
    GBasicFramework::SendUnitsChangedSignal();
    GSignal<GEmptyMessage>::GetSignal(7001).Send(GEmptyMessage());
    EXPECT_TRUE(listener.mIDs.empty()) << "signals after a restart start without receivers";

#if !defined(QC_ALLOCATOR_PASSTHROUGH)
    // The new idler listens to the slow idle tick and trims the allocator.
    CacheOneBlock();
    // A count of one before the tick shows that the zero after it comes from the idle signal.
    ASSERT_EQ(CachedBlocks(), 1);
    GBasicFramework::SendIdleSignal();
    EXPECT_EQ(CachedBlocks(), 0);
#endif
    GBasicFramework::Terminate();
}

TEST_F(GBasicFrameworkTest, SignalHelpersFireTheirIDs)
{
    Counter listener;
    listener.Listen(100);
    listener.Listen(101);
    listener.Listen(105);
    GBasicFramework::SendIdleSignal();
    GBasicFramework::SendFastIdleSignal();
    GBasicFramework::SendUnitsChangedSignal();
    EXPECT_EQ(listener.mIDs, (std::vector<int32_t>{100, 101, 105}));
}

TEST_F(GBasicFrameworkTest, FailedStartUndoesTheStepsThatRanAndStaysStopped)
{
    // The hook stays installed for the whole test; gFailingStep alone decides which step throws.
    gBasicFrameworkStartStepHookForTesting = &FailNamedStep;
    for (const char* step : {"allocator idler", "idle-time manager"})
    {
        SCOPED_TRACE(step);
        gFailingStep = step;
        EXPECT_THROW(GBasicFramework::Initialize(), GSimpleException);
        EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
        EXPECT_TRUE(Stopped()) << "a failed start leaves nothing half started";
        // The failure is reported again, not hidden behind a count.
        EXPECT_THROW(GBasicFramework::Initialize(), GSimpleException);
        EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
    }
    // With no step named, the hook lets the start through, which shows that the earlier failures
    // left nothing in the way.
    gFailingStep = nullptr;
    EXPECT_TRUE(GBasicFramework::Initialize());
    EXPECT_TRUE(Started());
    EXPECT_EQ(GBasicFramework::GetStartCount(), 1);
    GBasicFramework::Terminate();
    EXPECT_TRUE(Stopped());
}

TEST_F(GBasicFrameworkTest, AStepThatFailsHalfWayIsUndoneAndRunsAgainAtTheNextStart)
{
    // This hook belongs to the end of a step, so the failing step's own work has to be undone too,
    // not just that of the steps before it.
    gBasicFrameworkStartStepEndHookForTesting = &FailNamedStep;
    for (const char* step : {"platform encoding", "allocator idler", "string manager", "user-message queue"})
    {
        SCOPED_TRACE(step);
        gFailingStep = step;
        EXPECT_THROW(GBasicFramework::Initialize(), GSimpleException);
        EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
        // The encoding factory keeps a count of its own. A start left over from a failed round
        // would push the 1 expected after the good start higher.
        EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 0);
        EXPECT_EQ(GUserMessageHandler::GetInstance(), nullptr);
        EXPECT_TRUE(Stopped());
    }
    gFailingStep = nullptr;
    ASSERT_TRUE(GBasicFramework::Initialize());
    EXPECT_TRUE(Started());
    EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 1);
    GBasicFramework::Terminate();
    EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 0);
    EXPECT_TRUE(Stopped());
}

TEST_F(GBasicFrameworkTest, StartsAndStopsFromManyThreadsStayBalanced)
{
    // This outer start keeps the count at 1 or more, so the workers move it between 1 and 9 and
    // never reach a full stop. A lost update among their 1600 pairs would show in the final count.
    GBasicFramework::Initialize();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                {
                    GBasicFramework::Initialize();
                    GBasicFramework::Terminate();
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(GBasicFramework::GetStartCount(), 1);
    EXPECT_TRUE(Started());
    GBasicFramework::Terminate();
    EXPECT_TRUE(Stopped());
}
