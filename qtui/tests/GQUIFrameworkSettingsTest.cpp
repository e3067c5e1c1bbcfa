/*
 * Checks the callbacks, switches, host window hook and geometry file path that GQUIFramework keeps
 * as static state. The test callbacks write to the file-level records gCalls and gHookCalls, which
 * the tests compare after they set hooks or send notifications. Because that state outlives a
 * single test, the fixture's destructor puts it back, delivers pending deletes and then empties
 * the records. Wrapper windows are looked up in Qt's own widget list, so the tests see what really
 * exists beside what GetDialogParent returns.
 */
#include "qtui/core/GQUIFramework.h"
#include "qtui/core/GQUIWidgetWrapper.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <vector>

namespace
{
std::vector<WId> gCalls;
int gHookCalls = 0;

void Record(WId window)
{
    gCalls.push_back(window);
}

// Packs both arguments into one number, so one list can hold all notifications: window 15 with
// code 3 becomes 153. This is unambiguous only while codes stay below 10.
void RecordEvent(WId window, int code)
{
    gCalls.push_back(window * 10 + static_cast<WId>(code));
}

// Counts and creates no window, so a wrapper found after setting it comes from the framework.
void Hook()
{
    ++gHookCalls;
}

// Finds hidden and parentless wrappers too, and one whose deferred deletion is still pending.
QList<GQUIWidgetWrapper*> Wrappers()
{
    QList<GQUIWidgetWrapper*> found;
    for (QWidget* widget : QApplication::allWidgets())
    {
        if (GQUIWidgetWrapper* wrapper = qobject_cast<GQUIWidgetWrapper*>(widget))
            found.append(wrapper);
    }
    return found;
}

// A test body does not return to an event loop, where deleteLater is normally carried out, so the
// deletions are delivered by hand. The null receiver means every object.
void DeliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class GQUIFrameworkSettingsTest : public ::testing::Test
{
protected:
    // Runs while mFoundation still exists, as members are destroyed after this body. The records
    // are emptied last, so a call made during the reset cannot reach the next test.
    ~GQUIFrameworkSettingsTest() override
    {
        GQUIFramework::SetHostWindowHook(nullptr);
        GQUIFramework::SetModalBeginCallback(nullptr);
        GQUIFramework::SetModalEndCallback(nullptr);
        GQUIFramework::SetModelessOpenCallback(nullptr);
        GQUIFramework::SetModelessCloseCallback(nullptr);
        GQUIFramework::SetWindowEventCallback(nullptr);
        GQUIFramework::SetGeometrySettingsPath(GPathName());
        // Mode 1 is what the tests start from: there the active window can be the parent.
        GQUIFramework::SetDialogParentMode(1);
        DeliverDeferredDeletes();
        gCalls.clear();
        gHookCalls = 0;
    }

    GBasicFramework mFoundation;
};
} // namespace

TEST_F(GQUIFrameworkSettingsTest, DialogParentIsTheActiveWindowOrNone)
{
    EXPECT_EQ(GQUIFramework::GetDialogParent(), nullptr);
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation arrives asynchronously from the window system, so the parent can be checked only
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(GQUIFramework::GetDialogParent(), &window);
    // In mode 0 only the host's wrapper is a parent.
    GQUIFramework::SetDialogParentMode(0);
    EXPECT_EQ(GQUIFramework::GetDialogParent(), nullptr);
}

TEST_F(GQUIFrameworkSettingsTest, HostHookIsCalledOnceAndLeavesOneWrapper)
{
    GQUIFramework::SetHostWindowHook(&Hook);
    EXPECT_EQ(gHookCalls, 1);
    // Setting the same hook again calls it again, but must not leave a second wrapper behind.
    GQUIFramework::SetHostWindowHook(&Hook);
    EXPECT_EQ(gHookCalls, 2);
    const QList<GQUIWidgetWrapper*> wrappers = Wrappers();
    ASSERT_EQ(wrappers.size(), 1);
    EXPECT_EQ(GQUIFramework::GetDialogParent(), wrappers[0]);
    GQUIFramework::SetHostWindowHook(nullptr);
    // No deferred deletes are delivered before this check, so taking the hook off has to delete
    // the wrapper at once.
    EXPECT_TRUE(Wrappers().isEmpty());
    EXPECT_EQ(GQUIFramework::GetDialogParent(), nullptr);
}

// The wrapper goes by itself once a child that deletes itself on close
// sees an event after the wrapper was closed; nothing may still point at it.
TEST_F(GQUIFrameworkSettingsTest, WrapperThatDeletedItselfIsNoParent)
{
    GQUIFramework::Initialize();
    GQUIFramework::SetHostWindowHook(&Hook);
    // QPointer becomes null when the widget is destroyed, which is how the test later sees that
    // the wrapper is gone.
    QPointer<QWidget> wrapper = GQUIFramework::GetDialogParent();
    ASSERT_NE(wrapper, nullptr);
    QWidget* dialog = new QWidget(wrapper);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    wrapper->close();
    QEvent poke(QEvent::User);
    QCoreApplication::sendEvent(dialog, &poke);
    DeliverDeferredDeletes();
    ASSERT_TRUE(wrapper.isNull());
    EXPECT_EQ(GQUIFramework::GetDialogParent(), nullptr);
    // The last stop deletes the wrapper it holds, which must not be the gone one.
    GQUIFramework::Terminate();
    EXPECT_EQ(GQUIFramework::GetDialogParent(), nullptr);
}

TEST_F(GQUIFrameworkSettingsTest, NotificationsReachTheCallbacks)
{
    // With no callback set, a notification must simply do nothing.
    GQUIFramework::NotifyModalBegin(1);
    GQUIFramework::NotifyWindowEvent(1, GQUIFramework::kWindowShown);
    EXPECT_TRUE(gCalls.empty());
    GQUIFramework::SetModalBeginCallback(&Record);
    GQUIFramework::SetModalEndCallback(&Record);
    GQUIFramework::SetModelessOpenCallback(&Record);
    GQUIFramework::SetModelessCloseCallback(&Record);
    GQUIFramework::SetWindowEventCallback(&RecordEvent);
    // Different window numbers let the one list show that each notification arrived once and in
    // order.
    GQUIFramework::NotifyModalBegin(11);
    GQUIFramework::NotifyModalEnd(12);
    GQUIFramework::NotifyModelessOpen(13);
    GQUIFramework::NotifyModelessClose(14);
    GQUIFramework::NotifyWindowEvent(15, GQUIFramework::kWindowHidden);
    EXPECT_EQ(gCalls, (std::vector<WId>{11, 12, 13, 14, 153}));
}

TEST_F(GQUIFrameworkSettingsTest, LastStopClearsTheWindowCallbacksOnly)
{
    GQUIFramework::Initialize();
    GQUIFramework::SetModalBeginCallback(&Record);
    GQUIFramework::SetModelessOpenCallback(&Record);
    GQUIFramework::SetWindowEventCallback(&RecordEvent);
    GQUIFramework::SetHostWindowHook(&Hook);
    GQUIFramework::Terminate();
    EXPECT_TRUE(Wrappers().isEmpty());
    GQUIFramework::NotifyModalBegin(1);
    GQUIFramework::NotifyModelessOpen(2);
    GQUIFramework::NotifyWindowEvent(3, GQUIFramework::kWindowActivated);
    // The modal and modeless callbacks were cleared, but the window event callback still ran: 3 *
    // 10 + 0 gives 30.
    EXPECT_EQ(gCalls, (std::vector<WId>{30}));
}

TEST_F(GQUIFrameworkSettingsTest, SwitchesKeepTheirValues)
{
    EXPECT_TRUE(GQUIFramework::UsesToolWindows());
    EXPECT_FALSE(GQUIFramework::UsesCustomTitleBar());
    GQUIFramework::SetToolWindows(false);
    GQUIFramework::SetCustomTitleBar(true);
    EXPECT_FALSE(GQUIFramework::UsesToolWindows());
    EXPECT_TRUE(GQUIFramework::UsesCustomTitleBar());
    // The fixture does not reset these two switches, so the test puts the starting values back
    // itself.
    GQUIFramework::SetToolWindows(true);
    GQUIFramework::SetCustomTitleBar(false);
}

TEST_F(GQUIFrameworkSettingsTest, GeometryFileFollowsTheSettingsFolder)
{
    // Without the application's folder a relative name would land in the
    // working folder: there is no file then.
    GFileSystem::RemoveSpecialFolder(GSpecialFolder::kApplicationSettings);
    EXPECT_TRUE(GetUIGeometrySettingsPath().IsEmpty());
    GFileSystem::SetSpecialFolder(GSpecialFolder::kApplicationSettings, GPathName("/tmp/prefs/App"));
    EXPECT_EQ(GetUIGeometrySettingsPath(), GPathName("/tmp/prefs/App/UIGeometrySettingsQt5.ini"));
    // A second folder shows that the path is worked out anew on each call and not kept from the
    // first.
    GFileSystem::SetSpecialFolder(GSpecialFolder::kApplicationSettings, GPathName("/tmp/other"));
    EXPECT_EQ(GetUIGeometrySettingsPath(), GPathName("/tmp/other/UIGeometrySettingsQt5.ini"));
    GQUIFramework::SetGeometrySettingsPath(GPathName("/tmp/explicit.ini"));
    EXPECT_EQ(GetUIGeometrySettingsPath(), GPathName("/tmp/explicit.ini"));
    // A relative explicit path gives no file at all: it does not fall back to the settings folder,
    // which is still set here.
    GQUIFramework::SetGeometrySettingsPath(GPathName("relative.ini"));
    EXPECT_TRUE(GetUIGeometrySettingsPath().IsEmpty());
}
