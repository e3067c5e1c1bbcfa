/*
 * Tests how help texts for controls reach a text view. The tests move the real mouse pointer and
 * send the foundation's idle signal by hand; at each signal the handler compares the pointer with
 * the registered controls. A newly entered control's text waits for at least 500 ms before it
 * shows, but in a modal window it shows at the first tick. The view is found through the help area
 * that encloses the control, and the handler must exist before a text is set, or the text is not
 * kept.
 */
#include "qtui/help/GQUIHelpHandler.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/prefs/GStringManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

// A window whose panel is the help area; the outer button holds an inner
// button, each with a help text.
class GQUIHelpHandlerTest : public ::testing::Test
{
protected:
    GQUIHelpHandlerTest()
    {
        // Has to come before the SetHelpText calls, which keep nothing without a handler.
        CreateHelpHandler();
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mPanel);
        layout->addWidget(mView);
        mOuter->setGeometry(10, 10, 200, 100);
        // Relative to the outer button, so the inner one covers x 60 to 120 and y 40 to 80 of the
        // panel.
        mInner->setGeometry(50, 30, 60, 40);
        mHidden->setGeometry(10, 120, 100, 30);
        mWindow.resize(320, 400);
        mPanel->setMinimumSize(300, 200);
        mWindow.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
        mHidden->hide();
        RegisterHelpArea(mPanel, mView);
        SetHelpText(mOuter, GString("outer"));
        SetHelpText(mInner, GString("inner"));
        SetHelpText(mHidden, GString("hidden"));
        // Starts with the pointer off every control, wherever the previous test left it.
        PointAt(mWindow.frameGeometry().bottomRight() + QPoint(50, 50));
    }

    // Takes back the registrations while the widgets and the foundation still exist; the members
    // are destroyed only after this body.
    ~GQUIHelpHandlerTest() override
    {
        RemoveHelpText(mOuter);
        RemoveHelpText(mInner);
        RemoveHelpText(mHidden);
        UnregisterHelpArea(mPanel);
        DestroyHelpHandler();
    }

    static void PointAt(const QPoint& global) { QCursor::setPos(global); }
    // The centre suits the inner button but not the outer one: the middle of 200 by 100 is (100,
    // 50), which lies within the inner button. Tests that want the outer button alone point at its
    // corner (2, 2).
    static void PointInto(QWidget* control)
    {
        PointAt(control->mapToGlobal(QPoint(control->width() / 2, control->height() / 2)));
    }
    static void Tick() { GBasicFramework::SendIdleSignal(); }

    QString Shown() const { return mView->toPlainText(); }

    // Ticks until the view shows the text, at most 5 s; the time from the
    // given moment until then.
    Clock::duration TickUntilShown(const QString& text, Clock::time_point since)
    {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (Shown() != text && Clock::now() < limit)
        {
            // The wait lets Qt handle events, such as the pointer's move, between two ticks.
            QTest::qWait(20);
            Tick();
        }
        EXPECT_EQ(Shown(), text);
        return Clock::now() - since;
    }

    // Declared first, so it is started before the widgets and ends after them.
    GBasicFramework mFoundation;
    QWidget mWindow;
    QWidget* mPanel = new QWidget;
    QTextEdit* mView = new QTextEdit;
    // The initialisers use the members above them, so the order of these declarations matters. The
    // widgets are freed by their Qt parents, with the window at the top once the layout has taken
    // the panel and the view.
    QPushButton* mOuter = new QPushButton(mPanel);
    QPushButton* mInner = new QPushButton(mOuter);
    QPushButton* mHidden = new QPushButton(mPanel);
};
} // namespace

TEST_F(GQUIHelpHandlerTest, TextShowsNoSoonerThanTheDelayAfterItsPush)
{
    PointAt(mOuter->mapToGlobal(QPoint(2, 2)));
    Tick();
    const Clock::time_point pushed = Clock::now();
    EXPECT_TRUE(Shown().isEmpty());
    // A tick right after the push is too early.
    Tick();
    // On a slow machine the delay may already be over, and then the text may rightly be there; the
    // check counts only within the 500 ms.
    if (Clock::now() - pushed < std::chrono::milliseconds(500))
    {
        EXPECT_TRUE(Shown().isEmpty());
    }
    EXPECT_GE(TickUntilShown(QStringLiteral("outer"), pushed), std::chrono::milliseconds(500));
}

TEST_F(GQUIHelpHandlerTest, InnerTextCoversOuterAndLeavingBringsItBack)
{
    PointAt(mOuter->mapToGlobal(QPoint(2, 2)));
    Tick();
    TickUntilShown(QStringLiteral("outer"), Clock::now());
    // This point lies in both buttons, so the outer one stays entered and its text waits beneath
    // the inner one.
    PointInto(mInner);
    Tick();
    const Clock::time_point pushed = Clock::now();
    EXPECT_GE(TickUntilShown(QStringLiteral("inner"), pushed), std::chrono::milliseconds(500));
    // Back on the outer control only: the inner text comes off.
    PointAt(mOuter->mapToGlobal(QPoint(2, 2)));
    Tick();
    const Clock::time_point popped = Clock::now();
    // The outer text that comes back has to wait the full delay too, just like a new one.
    EXPECT_GE(TickUntilShown(QStringLiteral("outer"), popped), std::chrono::milliseconds(500));
    // Off every control: the view keeps the last text.
    PointAt(mWindow.frameGeometry().bottomRight() + QPoint(50, 50));
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(Shown(), QStringLiteral("outer"));
}

TEST_F(GQUIHelpHandlerTest, ModalWindowShowsAtTheFirstTick)
{
    // Qt applies a change of modality only to a hidden window, so the window is hidden first and
    // shown again afterwards.
    mWindow.hide();
    mWindow.setWindowModality(Qt::ApplicationModal);
    mWindow.show();
    // Only the outer control: over the inner one both would be entered at
    // once, in the table's order.
    PointAt(mOuter->mapToGlobal(QPoint(2, 2)));
    Tick();
    EXPECT_EQ(Shown(), QStringLiteral("outer"));
    mWindow.hide();
    mWindow.setWindowModality(Qt::NonModal);
}

TEST_F(GQUIHelpHandlerTest, HiddenControlIsNeverEntered)
{
    // The pointer lies over the hidden control's rectangle.
    PointAt(mPanel->mapToGlobal(QPoint(50, 135)));
    Tick();
    // Longer than the 500 ms delay, so a text that was pushed wrongly would have appeared by the
    // end.
    const auto limit = Clock::now() + std::chrono::milliseconds(700);
    while (Clock::now() < limit)
    {
        QTest::qWait(50);
        Tick();
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(GQUIHelpHandlerTest, AreaTextShowsAtOnceAndDropsTheWaitingOne)
{
    PointAt(mOuter->mapToGlobal(QPoint(2, 2)));
    Tick();
    // Names the control and not the area; the text goes to the view of the area around it. The
    // text still waiting from the tick above must not replace it later.
    SetHelpAreaText(mOuter, GString("status"));
    EXPECT_EQ(Shown(), QStringLiteral("status"));
    const auto limit = Clock::now() + std::chrono::milliseconds(700);
    while (Clock::now() < limit)
    {
        QTest::qWait(50);
        Tick();
    }
    EXPECT_EQ(Shown(), QStringLiteral("status"));
}

TEST_F(GQUIHelpHandlerTest, ControlKeepsItsFirstTextUntilRemoved)
{
    // A second text for the same control is ignored until the first one is removed.
    SetHelpText(mOuter, GString("second"));
    PointAt(mOuter->mapToGlobal(QPoint(2, 2)));
    Tick();
    TickUntilShown(QStringLiteral("outer"), Clock::now());
    RemoveHelpText(mOuter);
    SetHelpText(mOuter, GString("second"));
    // Removed, it was dropped from the entered controls: it is entered anew.
    Tick();
    TickUntilShown(QStringLiteral("second"), Clock::now());
}

TEST_F(GQUIHelpHandlerTest, ControlWithoutAreaChangesNothing)
{
    QPushButton lone;
    lone.setGeometry(400, 400, 50, 50);
    lone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lone));
    // The control has a text but no area among its parents, so entering it must not write into
    // another window's view.
    SetHelpText(&lone, GString("lone"));
    PointInto(&lone);
    Tick();
    EXPECT_EQ(FindHelpArea(&lone), nullptr);
    EXPECT_EQ(FindHelpArea(nullptr), nullptr);
    // The search climbs from the inner button through the outer one to the panel.
    EXPECT_EQ(FindHelpArea(mInner), mPanel);
    EXPECT_TRUE(Shown().isEmpty());
    // Must come before the end of the test, where the local button is destroyed.
    RemoveHelpText(&lone);
}

// Uses no fixture, because it needs the state before a handler exists and after it is gone. Both
// the text and the push made without a handler must be ignored, while areas go on working.
TEST(GQUIHelpHandlerStoppedTest, TextsNeedTheListener)
{
    GBasicFramework foundation;
    QWidget area;
    QTextEdit view;
    RegisterHelpArea(&area, &view);
    // Declared after its parent, so it is destroyed first and the parent does not try to delete
    // it.
    QPushButton control(&area);
    SetHelpText(&control, GString("text"));
    ShowHelpText(&control, GString("pushed"));
    // No listener: the text was not kept, but areas work without one.
    CreateHelpHandler();
    ASSERT_NE(GetHelpHandler(), nullptr);
    DestroyHelpHandler();
    EXPECT_EQ(GetHelpHandler(), nullptr);
    HideHelpText(&control);
    SetHelpAreaText(&control, GString("now"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("now"));
    UnregisterHelpArea(&area);
    // Unregistering an area that is no longer registered must do nothing.
    UnregisterHelpArea(&area);
}
