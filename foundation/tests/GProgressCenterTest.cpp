/*
 * Checks how progress is counted and reported. A progressor holds a value and a maximum and calls
 * its virtual hooks on real changes, which the recording subclass notes down. The centre keeps a
 * stack of nested tasks for each thread, turns their shares into a fraction from 0 to 1 and passes
 * that, scaled to the maximum, to its progressor. Tasks must be closed by the thread that opened
 * them. An abort request, in contrast, is shared by all threads and is used up by the first call
 * that throws for it.
 */
#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GDefaultProgressCenter.h"
#include "foundation/core/GProgressor.h"
#include "foundation/errors/GAbortException.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class RecordingProgressor : public GProgressor
{
public:
    // The lock covers only the list of values. The two change counters are plain ints and need
    // callers on a single thread.
    void ValueChanged() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValues.push_back(GetValue());
    }
    void MaximumChanged() override { ++mMaximumChanges; }
    void TextChanged() override { ++mTextChanges; }

    // Returns a copy made under the lock, so the caller can compare it while further values
    // arrive.
    std::vector<int64_t> Values()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValues;
    }

    int mMaximumChanges = 0;
    int mTextChanges = 0;

private:
    std::mutex mMutex;
    std::vector<int64_t> mValues;
};

class Watched : public GProgressor
{
public:
    // Keeps a reference to the counter, which must therefore be declared before anything that may
    // delete this object.
    explicit Watched(int& deletions) : mDeletions(deletions) {}
    ~Watched() override { ++mDeletions; }
    int& mDeletions;
};
} // namespace

TEST(GProgressorTest, ValueOnlyMovesForwardUnlessForced)
{
    GBasicFramework framework; // texts need the built-in encodings
    RecordingProgressor progressor;
    EXPECT_EQ(progressor.GetValue(), -1);
    EXPECT_EQ(progressor.GetMaximum(), -1);
    EXPECT_TRUE(progressor.GetText().IsEmpty());

    progressor.SetMaximum(100);
    // Setting the same maximum again is silent, so one change is counted.
    progressor.SetMaximum(100);
    EXPECT_EQ(progressor.mMaximumChanges, 1);
    progressor.SetValue(40);
    // 30 is below the current 40 and is ignored, and the second 40 is no change. Of the three
    // calls only the first is reported.
    progressor.SetValue(30);
    progressor.SetValue(40);
    EXPECT_EQ(progressor.GetValue(), 40);
    // ForceValue may go backwards, Complete jumps to the maximum of 100 and is silent the second
    // time, and ResetValue returns to the initial -1. Together with the first 40 this gives 40,
    // 10, 100, -1.
    progressor.ForceValue(10);
    progressor.Complete();
    progressor.Complete();
    progressor.ResetValue();
    EXPECT_EQ(progressor.Values(), (std::vector<int64_t>{40, 10, 100, -1}));

    progressor.SetText(GString("Copying"));
    progressor.SetText(GString("Copying"));
    progressor.SetText(GString("Reading"));
    EXPECT_EQ(progressor.mTextChanges, 2);
    EXPECT_EQ(progressor.GetText(), GString("Reading"));
}

TEST(GProgressCenterTest, NestedTasksCountByTheirShares)
{
    GDefaultProgressCenter center;
    auto* progressor = new RecordingProgressor;
    progressor->SetMaximum(100);
    // The centre owns the progressor by default and deletes it, so the test only borrows the
    // pointer from here on.
    center.SetProgressor(progressor);

    EXPECT_EQ(center.GetProgress(), 1.0) << "no open task";
    center.BeginTask(1);
    EXPECT_EQ(center.GetProgress(), 0.0);
    center.BeginTask(0.5);
    center.EndTask();
    EXPECT_DOUBLE_EQ(center.GetProgress(), 0.5);
    center.BeginTask(0.5);
    center.EndTask();
    EXPECT_DOUBLE_EQ(center.GetProgress(), 1.0);
    center.EndTask();
    EXPECT_EQ(center.GetProgress(), 1.0);
    // Opening a task reports nothing. The two halves give 50 and 100, and closing the outer task
    // stays at 100 and is not reported again.
    EXPECT_EQ(progressor->Values(), (std::vector<int64_t>{50, 100}));

    // Three levels: half of a quarter of the outer task done.
    center.Reset();
    center.BeginTask(1);
    center.BeginTask(0.25);
    center.BeginTask(0.5);
    center.EndTask();
    // Half of a quarter is 0.5 * 0.25 = 0.125. Scaled to 100 that is 12.5, which reaches the
    // progressor as 12.
    EXPECT_DOUBLE_EQ(center.GetProgress(), 0.125);
    center.BeginTask(0.5);
    center.BeginTask(0.5);
    EXPECT_DOUBLE_EQ(center.GetProgress(), 0.125);
    center.EndTask();
    // The quarter is now done to 0.5 + 0.5 * 0.5 = 0.75, so the whole stands at 0.25 * 0.75 =
    // 0.1875, reported as 18.
    EXPECT_DOUBLE_EQ(center.GetProgress(), 0.1875);
    center.EndTask();
    center.EndTask();
    EXPECT_DOUBLE_EQ(center.GetProgress(), 0.25);
    // Shares above the whole are capped.
    center.BeginTask(0.8);
    center.EndTask();
    EXPECT_DOUBLE_EQ(center.GetProgress(), 1.0);
    center.EndTask();
    EXPECT_EQ(progressor->Values(), (std::vector<int64_t>{50, 100, -1, 12, 18, 25, 100}));

    // A close without an open task is ignored.
    center.EndTask();
    EXPECT_EQ(center.GetProgress(), 1.0);
}

TEST(GProgressCenterTest, EachThreadHasItsOwnStack)
{
    GDefaultProgressCenter center;
    // The latches fix the order: the first thread has two tasks open while the second does all its
    // work, and reads its progress only after that. Any mixing of the stacks would show in the
    // values.
    std::latch aOpened(1), bDone(1);
    double aBefore = -1, aAfter = -1, bProgress = -1;
    std::thread a(
        [&]
        {
            center.BeginTask(1);
            center.BeginTask(0.5);
            aOpened.count_down();
            bDone.wait();
            aBefore = center.GetProgress();
            center.EndTask();
            aAfter = center.GetProgress();
            center.EndTask();
        });
    std::thread b(
        [&]
        {
            aOpened.wait();
            EXPECT_EQ(center.GetProgress(), 1.0) << "another thread's tasks do not count here";
            center.BeginTask(1);
            center.BeginTask(0.25);
            center.EndTask();
            bProgress = center.GetProgress();
            center.EndTask();
            bDone.count_down();
        });
    a.join();
    b.join();
    // The results are read after both joins, so the plain doubles need no lock.
    EXPECT_EQ(aBefore, 0.0);
    EXPECT_DOUBLE_EQ(aAfter, 0.5);
    EXPECT_DOUBLE_EQ(bProgress, 0.25);
    EXPECT_EQ(center.GetProgress(), 1.0);
    // Each thread emptied its stack with its last EndTask, and both stacks were put aside for
    // reuse.
    EXPECT_EQ(center.GetSpareStackCount(), 2);
}

TEST(GProgressCenterTest, AtMostFiveEmptiedStacksAreKept)
{
    GDefaultProgressCenter center;
    constexpr int kThreads = 6;
    std::latch allOpen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back(
            [&]
            {
                center.BeginTask(1);
                // Without this wait an early thread could finish and hand its stack to a later
                // one, and fewer than six would ever exist.
                allOpen.arrive_and_wait(); // six stacks exist at once
                center.EndTask();
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(center.GetSpareStackCount(), GDefaultProgressCenter::kMaxSpareStacks);
    // A new stack comes from the spares.
    center.BeginTask(1);
    // Taking a stack lowers the five spares to four, and closing its only task puts it back.
    EXPECT_EQ(center.GetSpareStackCount(), 4);
    center.EndTask();
    EXPECT_EQ(center.GetSpareStackCount(), 5);
}

TEST(GProgressCenterTest, AbortStopsTheNextTaskStartOnce)
{
    GDefaultProgressCenter center;
    center.Abort();
    // The throw uses up the request, so the same call succeeds right afterwards. CheckAbort below
    // behaves the same way.
    EXPECT_THROW(center.BeginTask(1), GAbortException);
    EXPECT_NO_THROW(center.BeginTask(1));
    center.Abort();
    EXPECT_THROW(center.CheckAbort(), GAbortException);
    EXPECT_NO_THROW(center.CheckAbort());
    // Open tasks survive an abort until the thread closes them.
    EXPECT_EQ(center.GetProgress(), 0.0);
    center.EndTask();

    // The request is process-wide: another thread sees it.
    center.Abort();
    bool thrown = false;
    std::thread other(
        [&]
        {
            // The exception has to be caught inside the thread, since one that leaves a thread
            // function ends the program.
            try
            {
                center.CheckAbort();
            }
            catch (const GAbortException&)
            {
                thrown = true;
            }
        });
    other.join();
    EXPECT_TRUE(thrown);

    // Reset clears a pending request.
    center.Abort();
    center.Reset();
    EXPECT_NO_THROW(center.BeginTask(1));
    center.EndTask();
}

TEST(GProgressCenterTest, OwnedProgressorsAreDeleted)
{
    int deletions = 0;
    {
        GDefaultProgressCenter center;
        center.SetProgressor(new Watched(deletions));
        center.SetProgressor(new Watched(deletions));
        EXPECT_EQ(deletions, 1) << "replacing an owned progressor deletes it";
    }
    EXPECT_EQ(deletions, 2) << "the centre deletes the one it owns";

    Watched kept(deletions);
    {
        GDefaultProgressCenter center;
        // Ownership is given up before the progressor is set. It lives on the stack, and the
        // centre's destructor must not delete it.
        center.SetOwnsProgressor(false);
        center.SetProgressor(&kept);
        EXPECT_EQ(center.GetProgressor(), &kept);
    }
    // Checked while "kept" is still alive, since its own destructor raises the counter at the end
    // of the test.
    EXPECT_EQ(deletions, 2);
}

TEST(GProgressCenterTest, SetInstanceHandsBackThePreviousCentre)
{
    // Takes out the centre that is installed at the moment, so that the test starts from null. It
    // is put back at the end for the tests that follow.
    GProgressCenter* before = GProgressCenter::SetInstance(nullptr);
    auto* first = new GDefaultProgressCenter;
    EXPECT_EQ(GProgressCenter::SetInstance(first), nullptr);
    EXPECT_EQ(GProgressCenter::GetInstance(), first);
    EXPECT_EQ(GProgressCenter::SetInstance(nullptr), first);
    // SetInstance only exchanges the pointers and leaves the previous centre to the caller, who
    // has to delete it.
    delete first;
    GProgressCenter::SetInstance(before);
}
