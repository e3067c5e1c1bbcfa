/*
 * Checks how the about tool runs its actions: the refusal of a second one, the slot called at the
 * end, the change listeners and the stored support report. Most tests start an action and process
 * events until ActionDone arrives, then compare what the action or listener left behind. Actions
 * and listeners here are free functions, so they report through file-level variables; SetUp clears
 * the run count and the listener record before each test.
 */
#include "qtui/about/GabtAboutTool.h"

#include "foundation/errors/GException.h"
#include "foundation/system/GflSupportInfo.h"
#include "qtui/text/QtTextConversions.h"

#include "support/AboutTestSupport.h"

#include <QSignalSpy>

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using abouttest::kWaitMilliseconds;

// The gate that HeldAction waits at, when one is set.
Gate* sHeld = nullptr;
// Not reset in SetUp, so a test reads the count before its start and waits for that value plus
// one.
Counter sEntered;
int sRuns = 0;

void HeldAction(GabtAboutTool*)
{
    ++sRuns;
    sEntered.Add();
    if (sHeld != nullptr)
        sHeld->Wait();
}

// Marks the tool as changed, which HeldAction does not; the listener test relies on this
// difference.
void ChangingAction(GabtAboutTool* tool)
{
    ++sRuns;
    tool->SetChanged();
}

std::vector<int> sCalls;
void FirstListener()
{
    sCalls.push_back(1);
}
void SecondListener()
{
    sCalls.push_back(2);
}

class Receiver : public QObject
{
    Q_OBJECT

public:
    int mDone = 0;

public slots:
    void Done() { ++mDone; }
};

class ThrowingProvider : public GflSupportInfo
{
public:
    enum Kind
    {
        kReport,
        kStandard,
        kFoundation
    };
    explicit ThrowingProvider(Kind kind) : mKind(kind) {}
    void GetSupportInfo(GString& out, bool shortReport) override
    {
        // Recorded before the throws, so the failing kinds also show which report length was asked
        // for.
        sShortAsked = shortReport;
        if (mKind == kStandard)
            throw std::runtime_error("abc");
        if (mKind == kFoundation)
            throw GException();
        out = GString("the report");
    }
    static inline bool sShortAsked = true;

private:
    Kind mKind;
};

class AboutToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sRuns = 0;
        sCalls.clear();
    }
    // Takes the provider away again, so that one test's report does not reach the next.
    void TearDown() override { GflSupportInfo::SetInstance(nullptr); }

    // Runs the action and waits until the tool has said it is done.
    bool RunAndWait(GabtAboutTool::Action action, const QObject* receiver = nullptr,
                    const char* slot = nullptr)
    {
        // The spy sees only what is emitted after it connects, so it must exist before the action
        // starts.
        QSignalSpy done(&mTool, &GabtAboutTool::ActionDone);
        if (!mTool.RunAction(action, receiver, slot))
            return false;
        return done.wait(kWaitMilliseconds);
    }

    GabtAboutTool mTool{"/tmp/about-data"};
};

TEST_F(AboutToolTest, ASecondActionWhileOneRunsStartsNothing)
{
    Receiver receiver;
    // Leaves the changed mark set, so that the refused call below has something it could wrongly
    // clear.
    ASSERT_TRUE(RunAndWait(&ChangingAction));
    ASSERT_TRUE(mTool.WasChanged());

    Gate held;
    sHeld = &held;
    const int entered = sEntered.Get();
    // The running action belongs to another tool, so the refusal by mTool shows that the limit
    // spans tool objects.
    GabtAboutTool other("/tmp/other");
    QSignalSpy otherDone(&other, &GabtAboutTool::ActionDone);
    ASSERT_TRUE(other.RunAction(&HeldAction, nullptr, nullptr));
    if (!sEntered.WaitFor(entered + 1))
    {
        held.Open();
        FAIL() << "the action did not start";
    }

    EXPECT_FALSE(mTool.RunAction(&ChangingAction, &receiver, SLOT(Done())));
    EXPECT_TRUE(mTool.WasChanged()) << "the refused call cleared the mark";
    held.Open();
    ASSERT_TRUE(otherDone.wait(kWaitMilliseconds));
    // Cleared after the action is done, since HeldAction reads it on its way, and before the local
    // gate goes out of scope.
    sHeld = nullptr;
    // One run of ChangingAction and one of HeldAction; the refused call adds none.
    EXPECT_EQ(sRuns, 2);

    // The refused call made no connection: the next run reaches the
    // receiver once.
    ASSERT_TRUE(RunAndWait(&ChangingAction, &receiver, SLOT(Done())));
    EXPECT_EQ(receiver.mDone, 1);
}

TEST_F(AboutToolTest, EachRunWithAReceiverAddsAConnection)
{
    Receiver receiver;
    ASSERT_TRUE(RunAndWait(&ChangingAction, &receiver, SLOT(Done())));
    EXPECT_EQ(receiver.mDone, 1);
    ASSERT_TRUE(RunAndWait(&ChangingAction, &receiver, SLOT(Done())));
    // The first run makes one connection and one call. The second adds another connection, so its
    // end calls the slot twice: 1 + 2 = 3.
    EXPECT_EQ(receiver.mDone, 3);
}

TEST_F(AboutToolTest, AReceiverWithoutASlotIsNotConnected)
{
    Receiver receiver;
    ASSERT_TRUE(RunAndWait(&ChangingAction, &receiver, nullptr));
    EXPECT_EQ(receiver.mDone, 0);
    EXPECT_EQ(sRuns, 1);
}

TEST_F(AboutToolTest, ListenersRunOnlyAfterAChangeAndOncePerEntry)
{
    mTool.AddChangeListener(&FirstListener);
    mTool.AddChangeListener(&SecondListener);
    mTool.AddChangeListener(&FirstListener);

    // No gate is set here, so HeldAction returns at once without marking a change.
    ASSERT_TRUE(RunAndWait(&HeldAction));
    EXPECT_FALSE(mTool.WasChanged());
    EXPECT_TRUE(sCalls.empty());

    ASSERT_TRUE(RunAndWait(&ChangingAction));
    EXPECT_EQ(sCalls, (std::vector<int>{1, 2, 1}));

    sCalls.clear();
    // FirstListener was added twice and is removed three times: the extra removal must do no harm,
    // and SecondListener must stay.
    mTool.RemoveChangeListener(&FirstListener);
    mTool.RemoveChangeListener(&FirstListener);
    mTool.RemoveChangeListener(&FirstListener);
    ASSERT_TRUE(RunAndWait(&ChangingAction));
    EXPECT_EQ(sCalls, (std::vector<int>{2}));
}

TEST_F(AboutToolTest, TheSupportActionKeepsTheLongReportOrTheTextOfItsError)
{
    struct Row
    {
        ThrowingProvider::Kind kind;
        QString expected;
    };
    const Row rows[] = {
        {ThrowingProvider::kReport, QStringLiteral("the report")},
        {ThrowingProvider::kStandard, QStringLiteral("abc")},
        // A foundation error must not leave the previous report as new.
        {ThrowingProvider::kFoundation, GStringToQString(GException().GetMessageText())},
    };
    for (const Row& row : rows)
    {
        GflSupportInfo::SetInstance(new ThrowingProvider(row.kind));
        // Set to the opposite of the expected value, so that false below proves the provider was
        // asked for the long report.
        ThrowingProvider::sShortAsked = true;
        QSignalSpy done(&mTool, &GabtAboutTool::ActionDone);
        ASSERT_TRUE(mTool.StartSupportInfoAction(nullptr, nullptr));
        ASSERT_TRUE(done.wait(kWaitMilliseconds));
        // Guards the comparison below: an empty expected text would also match a report that was
        // never filled.
        EXPECT_FALSE(row.expected.isEmpty());
        EXPECT_EQ(mTool.GetSupportInfo(), row.expected);
        EXPECT_FALSE(ThrowingProvider::sShortAsked);
        EXPECT_FALSE(mTool.WasChanged());
    }
}

TEST_F(AboutToolTest, TheToolKeepsItsDataFolder)
{
    EXPECT_EQ(mTool.GetDataFolder().path(), QStringLiteral("/tmp/about-data"));
    EXPECT_TRUE(mTool.GetSupportInfo().isEmpty());
}

} // namespace

#include "GabtAboutToolTest.moc"
