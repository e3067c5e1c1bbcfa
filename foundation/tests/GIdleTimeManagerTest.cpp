/*
 * Exercises an idle-time scheduler along two paths: sending the idle tick signal, which runs tasks
 * only once the slot interval has passed, and calling RunNextTask, which runs the next task at
 * once. The fake tasks append their names to one log in the fixture, so run order and run count
 * can be compared with the expected rotation. The fixture creates the manager before a test and
 * deletes it afterwards. Tasks are locals of the test bodies, so they are destroyed before the
 * manager is deleted.
 */
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GIdleTimeManager.h"
#include "foundation/core/GIdleTimeTask.h"
#include "foundation/core/GSignal.h"
#include "foundation/core/GStopwatch.h"
#include "foundation/errors/GSimpleException.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace
{
class Task : public GIdleTimeTask
{
public:
    Task(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mLog(log) {}
    bool DoIdleTime() override
    {
        // Logged before the action runs, so a task whose action throws or removes other tasks
        // still leaves its name.
        mLog->push_back(mName);
        ++mRuns;
        // Without an action the answer is true, which keeps the task registered; false makes the
        // manager drop it.
        return mAction ? mAction() : true;
    }
    std::string mName;
    // Not owned: it points to the fixture's log, which outlives the tasks in a test body.
    std::vector<std::string>* mLog;
    std::function<bool()> mAction;
    int mRuns = 0;
};

void Tick()
{
    GSignal<GEmptyMessage>::GetSignal(GIdleTimeManager::kIdleTickSignal).Send(GEmptyMessage());
}

// Fires the idle tick until a slot has run something (bounded).
bool TickUntilSlotRan(const std::vector<std::string>& log)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The log must be empty on entry, otherwise this returns true without sending a tick. Early
    // ticks may run nothing because the interval has not passed, hence the loop.
    while (log.empty())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Tick();
    }
    return true;
}

class GIdleTimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GIdleTimeManager::CreateInstance();
        mManager = GIdleTimeManager::GetInstance();
        // A fatal failure here makes the test framework skip the test body, so no test uses a null
        // manager.
        ASSERT_NE(mManager, nullptr);
    }
    void TearDown() override
    {
        GIdleTimeManager::DeleteInstance();
        EXPECT_EQ(GIdleTimeManager::GetInstance(), nullptr);
    }
    GIdleTimeManager* mManager = nullptr;
    std::vector<std::string> mLog;
};
} // namespace

TEST_F(GIdleTimeManagerTest, SlotsRotateThroughTasksStartingAfterTheFirst)
{
    Task a("A", &mLog), b("B", &mLog), c("C", &mLog);
    EXPECT_FALSE(mManager->HasTasks());
    mManager->AddTask(&a);
    mManager->AddTask(&b);
    mManager->AddTask(&c);
    EXPECT_TRUE(mManager->HasTasks());
    ASSERT_TRUE(TickUntilSlotRan(mLog));
    ASSERT_GE(mLog.size(), 1u);
    // The position starts at 0 and moves on before a task runs, so B at position 1 comes first.
    // The number of runs is left open: entry 4, if there is one, must be rotation[1], C.
    const char* rotation[] = {"B", "C", "A"};
    for (size_t i = 0; i < mLog.size(); ++i)
        EXPECT_EQ(mLog[i], rotation[i % 3]) << i;
}

TEST_F(GIdleTimeManagerTest, TicksSoonAfterASlotRunNothing)
{
    using Clock = std::chrono::steady_clock;
    Task a("A", &mLog);
    mManager->AddTask(&a);
    // Each tick is framed by the time before and after it. A slot can run
    // only once the interval has passed since the last slot began, so from
    // the start of one slot's tick to the end of the next slot's tick at
    // least the interval passes, however slow the machine.
    struct SlotTick
    {
        Clock::time_point start;
        Clock::time_point end;
    };
    std::vector<SlotTick> slots;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // Four slots give three gaps to measure.
    while (slots.size() < 4 && Clock::now() < deadline)
    {
        const size_t runs = mLog.size();
        const Clock::time_point start = Clock::now();
        Tick();
        const Clock::time_point end = Clock::now();
        if (mLog.size() != runs)
            slots.push_back({start, end});
    }
    ASSERT_EQ(slots.size(), 4u);
    for (size_t i = 1; i < slots.size(); ++i)
    {
        // A double duration counts in seconds, so kSlotInterval is compared as seconds.
        const double apart = std::chrono::duration<double>(slots[i].end - slots[i - 1].start).count();
        EXPECT_GE(apart, GIdleTimeManager::kSlotInterval) << i;
    }
}

TEST_F(GIdleTimeManagerTest, TaskAnsweringFalseIsRemovedAndTheLastOneEndsListening)
{
    Task a("A", &mLog), once("once", &mLog);
    once.mAction = [] { return false; };
    mManager->AddTask(&once);
    mManager->AddTask(&a);
    // The result is not the task's own answer: the next call returns true although "once" answers
    // false, because A remains. Only the call that drops the last task returns false.
    EXPECT_TRUE(mManager->RunNextTask()); // position 1: A
    EXPECT_TRUE(mManager->RunNextTask()); // position 0: once, which leaves
    EXPECT_EQ(once.mRuns, 1);
    EXPECT_TRUE(mManager->RunNextTask());
    EXPECT_TRUE(mManager->RunNextTask());
    EXPECT_EQ(once.mRuns, 1);
    EXPECT_EQ(a.mRuns, 3);

    a.mAction = [] { return false; };
    EXPECT_FALSE(mManager->RunNextTask());
    EXPECT_FALSE(mManager->HasTasks());
    // No longer listening: ticks reach nobody, however long we wait.
    mLog.clear();
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_TRUE(mLog.empty());

    // A new task makes it listen again.
    Task again("again", &mLog);
    mManager->AddTask(&again);
    ASSERT_TRUE(TickUntilSlotRan(mLog));
    EXPECT_EQ(mLog.front(), "again");
}

TEST_F(GIdleTimeManagerTest, AddingARegisteredTaskChangesNothing)
{
    Task a("A", &mLog), b("B", &mLog);
    mManager->AddTask(&a);
    mManager->AddTask(&b);
    mManager->AddTask(&a);
    // Were A registered twice, the positions would hold A B A and the log would read B A A B.
    for (int i = 0; i < 4; ++i)
        mManager->RunNextTask();
    EXPECT_EQ(mLog, (std::vector<std::string>{"B", "A", "B", "A"}));
}

TEST_F(GIdleTimeManagerTest, RemovingATaskKeepsThePositionNumber)
{
    Task a("A", &mLog), b("B", &mLog), c("C", &mLog), d("D", &mLog);
    for (Task* task : {&a, &b, &c, &d})
        mManager->AddTask(task);
    mManager->RunNextTask();  // B at position 1
    mManager->RemoveTask(&a); // B C D; the position stays 1
    mManager->RunNextTask();  // position 2: D, C is skipped once
    // From position 2 the next one wraps to 0, B, and then comes 1, C.
    mManager->RunNextTask();
    mManager->RunNextTask();
    EXPECT_EQ(mLog, (std::vector<std::string>{"B", "D", "B", "C"}));
    mManager->RemoveTask(&a); // not registered: nothing happens
    EXPECT_TRUE(mManager->HasTasks());
}

TEST_F(GIdleTimeManagerTest, RunningFlagHoldsDuringASlotAndIsRestoredAfterAThrow)
{
    Task a("A", &mLog);
    bool sawRunning = false;
    a.mAction = [&]
    {
        sawRunning = mManager->IsRunning();
        throw GSimpleException(2450);
        // Never reached, but it gives the lambda the bool result that mAction needs.
        return true;
    };
    mManager->AddTask(&a);
    EXPECT_FALSE(mManager->IsRunning());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool thrown = false;
    while (!thrown && std::chrono::steady_clock::now() < deadline)
    {
        // The exception passes from the task through the signal to the sender of the tick, so this
        // loop catches it itself instead of using TickUntilSlotRan.
        try
        {
            Tick();
        }
        catch (const GSimpleException&)
        {
            thrown = true;
        }
    }
    ASSERT_TRUE(thrown);
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(mManager->IsRunning());
}

TEST_F(GIdleTimeManagerTest, TaskMayRemoveOtherTasksDuringASlot)
{
    Task a("A", &mLog), b("B", &mLog), c("C", &mLog);
    // B runs first and empties the list while the manager is still working on it: C and A by call,
    // B itself by its answer. Neither removed task may run in the rest of the slot.
    b.mAction = [&]
    {
        mManager->RemoveTask(&c);
        mManager->RemoveTask(&a);
        return false;
    };
    mManager->AddTask(&a);
    mManager->AddTask(&b);
    mManager->AddTask(&c);
    ASSERT_TRUE(TickUntilSlotRan(mLog));
    EXPECT_EQ(mLog, (std::vector<std::string>{"B"}));
    EXPECT_FALSE(mManager->HasTasks());
}
