/*
 * Checks how the framework gets along with the Qt application of its process: it makes one when
 * there is none, joins one that carries a share count, and leaves any other alone. The count is a
 * property on the application object, raised by the first start and lowered by the last stop, and
 * the object is deleted when it reaches zero. Further cases cover the polishing of widgets and the
 * delivery of posted events on idle ticks. Each case starts without an application and cleans up
 * after itself.
 */
#include "qtui/core/GBQCSharedObject.h"
#include "qtui/core/GQUIFramework.h"

#include "support/QtTestMain.h"

#include "foundation/core/GBasicFramework.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

// This program starts without a Qt application: the layer is a plug-in in
// a host that has none, or shares one with other modules of the process.
bool QtTestMakesApplication()
{
    return false;
}

namespace
{
// At file scope because Qt keeps references to the argument count and array, which must outlive
// the application.
int gArgc = 1;
char gProgramName[] = "host";
char* gArgv[] = {gProgramName, nullptr};

class GQUIFrameworkHostTest : public ::testing::Test
{
protected:
    ~GQUIFrameworkHostTest() override
    {
        // Whatever a case left, the next starts without an application.
        delete QCoreApplication::instance();
    }

    // Destroyed after the destructor's body, so the foundation is still there while a leftover
    // application is deleted.
    GBasicFramework mFoundation;
};
} // namespace

TEST_F(GQUIFrameworkHostTest, MakesTheApplicationAndDeletesItAtTheLastStop)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    GQUIFramework::Initialize();
    // A QPointer becomes null when its object is deleted, which lets the case watch for the
    // deletion.
    QPointer<QCoreApplication> application = QCoreApplication::instance();
    ASSERT_NE(application, nullptr);
    EXPECT_NE(qobject_cast<QApplication*>(application), nullptr);
    EXPECT_EQ(GBQCSharedObject::GetRefCount(application), 1);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar));
    GQUIFramework::Initialize();
    // Nested starts are counted inside the layer; the application's count stays at one share for
    // the whole layer.
    EXPECT_EQ(GBQCSharedObject::GetRefCount(application), 1);
    GQUIFramework::Terminate();
    EXPECT_FALSE(application.isNull());
    GQUIFramework::Terminate();
    EXPECT_TRUE(application.isNull());
}

// Another module (its own copy of the layer) made the application first.
TEST_F(GQUIFrameworkHostTest, SharesAnApplicationThatAnotherModuleShares)
{
    QApplication* application = new QApplication(gArgc, gArgv);
    QPointer<QApplication> watch = application;
    // Stands for the other module's share. The layer's start makes it 2 and its stop brings it
    // back to 1, so the application survives until this share is released as well.
    GBQCSharedObject::AddRef(application, 1);
    GQUIFramework::Initialize();
    EXPECT_EQ(QCoreApplication::instance(), application);
    EXPECT_EQ(GBQCSharedObject::GetRefCount(application), 2);
    GQUIFramework::Terminate();
    ASSERT_FALSE(watch.isNull());
    EXPECT_EQ(GBQCSharedObject::GetRefCount(application), 1);
    GBQCSharedObject::Release(application, 1);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(GQUIFrameworkHostTest, SharedCoreApplicationBecomesAWidgetApplication)
{
    QCoreApplication* core = new QCoreApplication(gArgc, gArgv);
    // Three shares held by others. The start replaces the core application with a widget
    // application that takes over the 3 and adds the layer's own, giving 4; core must not be used
    // after that.
    GBQCSharedObject::AddRef(core, 3);
    GQUIFramework::Initialize();
    QPointer<QApplication> application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(GBQCSharedObject::GetRefCount(application), 4);
    GQUIFramework::Terminate();
    ASSERT_FALSE(application.isNull());
    EXPECT_EQ(GBQCSharedObject::GetRefCount(application), 3);
    GBQCSharedObject::Release(application, 3);
    EXPECT_TRUE(application.isNull());
}

TEST_F(GQUIFrameworkHostTest, ApplicationsNotSharedAreLeftAlone)
{
    QPointer<QApplication> application = new QApplication(gArgc, gArgv);
    // Without a share count the application belongs to the host, so the layer neither counts
    // itself in nor deletes it.
    GQUIFramework::Initialize();
    EXPECT_FALSE(GBQCSharedObject::IsShared(application));
    GQUIFramework::Terminate();
    EXPECT_FALSE(application.isNull());

    // Qt allows one application object at a time, so this one goes before the next is made.
    delete application;
    QPointer<QCoreApplication> core = new QCoreApplication(gArgc, gArgv);
    GQUIFramework::Initialize();
    EXPECT_EQ(QCoreApplication::instance(), core);
    // A core application that is not shared is not replaced, even though it cannot serve widgets.
    EXPECT_EQ(qobject_cast<QApplication*>(core), nullptr);
    GQUIFramework::Terminate();
    EXPECT_FALSE(core.isNull());
}

TEST_F(GQUIFrameworkHostTest, SharedCountOnTheProperty)
{
    // Null is accepted throughout: it is not shared, has count 0, and adding or releasing does
    // nothing.
    EXPECT_FALSE(GBQCSharedObject::IsShared(nullptr));
    EXPECT_EQ(GBQCSharedObject::GetRefCount(nullptr), 0);
    GBQCSharedObject::AddRef(nullptr, 1);
    GBQCSharedObject::Release(nullptr, 1);
    QPointer<QObject> object = new QObject;
    EXPECT_FALSE(GBQCSharedObject::IsShared(object));
    // A property that holds no number reads as 0, so the two additions that follow count from
    // there to 2.
    object->setProperty(GBQCSharedObject::kPropertyName, QStringLiteral("two"));
    EXPECT_EQ(GBQCSharedObject::GetRefCount(object), 0);
    GBQCSharedObject::AddRef(object, 1);
    GBQCSharedObject::AddRef(object, 1);
    // Read under the literal name, not the constant, because separate copies of the layer find
    // each other's count by that name.
    EXPECT_EQ(object->property("FICL:Velmora_GBQCSharedObject_RefCount").toInt(), 2);
    EXPECT_TRUE(GBQCSharedObject::IsShared(object));
    GBQCSharedObject::Release(object, 1);
    ASSERT_FALSE(object.isNull());
    GBQCSharedObject::Release(object, 1);
    EXPECT_TRUE(object.isNull());
}

TEST_F(GQUIFrameworkHostTest, WidgetsArePolishedIntoTheSmallSize)
{
    GQUIFramework::Initialize();
    {
        // The widgets live in a block of their own, as they must be gone before the stop deletes
        // the application.
        QTabBar tabs;
        QPushButton button;
        QPushButton mini;
        mini.setAttribute(Qt::WA_MacMiniSize);
        // Polishing normally happens when a widget is first shown; this forces it without showing
        // anything.
        for (QWidget* widget : std::initializer_list<QWidget*>{&tabs, &button, &mini})
            widget->ensurePolished();
        EXPECT_TRUE(tabs.testAttribute(Qt::WA_MacNormalSize));
        EXPECT_FALSE(tabs.testAttribute(Qt::WA_MacSmallSize));
        EXPECT_TRUE(button.testAttribute(Qt::WA_MacSmallSize));
        // A size chosen beforehand is kept: the mini button is not made small.
        EXPECT_TRUE(mini.testAttribute(Qt::WA_MacMiniSize));
        EXPECT_FALSE(mini.testAttribute(Qt::WA_MacSmallSize));
    }
    GQUIFramework::Terminate();
}

// The host runs the event loop: the fast idle tick delivers Qt's posted
// events.
TEST_F(GQUIFrameworkHostTest, IdleTickDeliversPostedEvents)
{
    GQUIFramework::Initialize();
    bool delivered = false;
    // A queued call is posted as an event and so does not run here. It refers to a local variable
    // and must be delivered before the case ends.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    EXPECT_FALSE(delivered);
    // Stands in for the host's timer; no Qt event loop runs in this case, so the delivery can only
    // come from this tick.
    GBasicFramework::SendFastIdleSignal();
    EXPECT_TRUE(delivered);
    GQUIFramework::Terminate();
}
