/*
 * Checks the two process-wide hooks that are called around modal windows. Each recorder appends
 * the window identifier it receives to its own list, so the list sizes tell which hook ran and how
 * often. Lists and hooks outlive a single test, so SetUp empties the former and TearDown removes
 * the latter.
 */
#include "qtui/about/GabModalHooks.h"

#include <QWidget>

#include <vector>

#include <gtest/gtest.h>

namespace
{

std::vector<WId> sBefore;
std::vector<WId> sAfter;

void RecordBefore(WId id)
{
    sBefore.push_back(id);
}

void RecordAfter(WId id)
{
    sAfter.push_back(id);
}

class ModalHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sBefore.clear();
        sAfter.clear();
    }
    void TearDown() override
    {
        SetBeforeModalHook(nullptr);
        SetAfterModalHook(nullptr);
    }
};

TEST_F(ModalHooksTest, WithoutAHookNothingIsCalled)
{
    QWidget widget;
    CallBeforeModalHook(&widget);
    CallAfterModalHook(&widget);
    EXPECT_TRUE(sBefore.empty());
    EXPECT_TRUE(sAfter.empty());
}

TEST_F(ModalHooksTest, AHookReceivesTheWidgetsWindowIdentifier)
{
    SetBeforeModalHook(&RecordBefore);
    SetAfterModalHook(&RecordAfter);
    QWidget widget;
    CallBeforeModalHook(&widget);
    CallAfterModalHook(&widget);
    ASSERT_EQ(sBefore.size(), 1u);
    ASSERT_EQ(sAfter.size(), 1u);
    EXPECT_EQ(sBefore[0], widget.winId());
    EXPECT_EQ(sAfter[0], widget.winId());
    // Without a widget there is no identifier to pass, so the hook is not called and the count
    // stays 1.
    CallBeforeModalHook(nullptr);
    EXPECT_EQ(sBefore.size(), 1u);
}

TEST_F(ModalHooksTest, SettingAHookReplacesOrClearsThePreviousOne)
{
    // This hook writes to the other list, so sAfter staying empty proves that it was replaced and
    // not chained.
    SetBeforeModalHook(&RecordAfter);
    SetBeforeModalHook(&RecordBefore);
    QWidget widget;
    CallBeforeModalHook(&widget);
    EXPECT_EQ(sBefore.size(), 1u);
    EXPECT_TRUE(sAfter.empty());
    SetBeforeModalHook(nullptr);
    CallBeforeModalHook(&widget);
    EXPECT_EQ(sBefore.size(), 1u);
}

} // namespace
