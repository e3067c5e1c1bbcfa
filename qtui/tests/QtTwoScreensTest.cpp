/*
 * Checks that windows and message boxes open in the middle of the screen under the cursor when
 * there are two screens. QtTestScreenConfiguration describes the screens, and kLeft and kRight
 * repeat their geometry for the expected values. Each test moves the cursor first, lets the window
 * be placed, and compares the corner of its frame with CentreOf.
 */
#include "qtui/messages/QtMessageBox.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/widgets/QtWindowPlacement.h"
#include "qtui/windows/GQUIWindow.h"

#include "support/QtModalDriver.h"
#include "support/QtTestMain.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

// Two screens side by side: the primary on the left, a larger one right.
const char* QtTestScreenConfiguration()
{
    // The positions and sizes must agree with kLeft and kRight below. Equal logical and base DPI
    // and a ratio of 1 avoid any scaling between the two.
    return R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96,
         "dpr": 1},
        {"name": "right", "x": 800, "y": 0, "width": 1000, "height": 700, "logicalDpi": 96, "logicalBaseDpi": 96,
         "dpr": 1}]})";
}

namespace
{
const QRect kLeft(0, 0, 800, 600);
const QRect kRight(800, 0, 1000, 700);

QPoint CentreOf(const QRect& screen, const QRect& frame)
{
    // The halves are rounded down separately, which matters for odd sizes: 800 / 2 - 301 / 2 is
    // 250, but (800 - 301) / 2 would be 249.
    return QPoint(screen.left() + screen.width() / 2 - frame.width() / 2,
                  screen.top() + screen.height() / 2 - frame.height() / 2);
}

class QtTwoScreensTest : public ::testing::Test
{
protected:
    QtTwoScreensTest()
    {
        // Puts the settings under the test's home folder. As a member, mFoundation exists before
        // this body and until after the destructor's, so it is there for both calls.
        GFileSystem::SetSpecialFolder(
            GSpecialFolder::kApplicationSettings,
            QStringToGPathName(QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/settings")));
    }
    ~QtTwoScreensTest() override { GFileSystem::RemoveSpecialFolder(GSpecialFolder::kApplicationSettings); }

    GBasicFramework mFoundation;
};

class PlacedDialog : public GQUIWindow
{
public:
    PlacedDialog() : GQUIWindow(GString("Placed"), kModeless) { resize(320, 240); }
};
} // namespace

TEST_F(QtTwoScreensTest, ScreensAreThere)
{
    // Stops here if a screen is missing, since index 1 is used below.
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), kLeft);
    EXPECT_EQ(QGuiApplication::screens()[1]->geometry(), kRight);
}

TEST_F(QtTwoScreensTest, CentresOnTheScreenUnderTheCursor)
{
    struct Case
    {
        QPoint cursor;
        QRect screen;
    };
    // The last point, at y 750, lies below both screens, so the primary one on the left is
    // expected.
    for (const Case& test : {Case{QPoint(1500, 100), kRight}, Case{QPoint(100, 500), kLeft},
                             Case{QPoint(900, 690), kRight}, Case{QPoint(1200, 750), kLeft}})
    {
        QCursor::setPos(test.cursor);
        QWidget window;
        // The odd size exposes a different rounding. On the right screen the corner is expected at
        // x 800 + 500 - 150 = 1150 and y 350 - 75 = 275, provided the frame adds nothing.
        window.resize(301, 151);
        CenterOnCursorScreen(&window);
        EXPECT_EQ(window.frameGeometry().topLeft(), CentreOf(test.screen, window.frameGeometry()))
            << test.cursor.x() << "," << test.cursor.y();
    }
}

TEST_F(QtTwoScreensTest, NewWindowOpensOnTheCursorScreen)
{
    QCursor::setPos(1200, 300);
    PlacedDialog window;
    // No centring call is made here; the window has to place itself when it is shown.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.frameGeometry().topLeft(), CentreOf(kRight, window.frameGeometry()));
    EXPECT_EQ(window.screen()->name(), QStringLiteral("right"));
}

TEST_F(QtTwoScreensTest, MessageBoxOpensOnTheCursorScreen)
{
    QCursor::setPos(1700, 650);
    // Filled while the box is open, because ShowMessageBox returns only after the click.
    QRect frame;
    WhenModalAppears(
        [&frame](QWidget* modal)
        {
            frame = modal->frameGeometry();
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
        });
    EXPECT_EQ(ShowMessageBox(GString("Where"), GString("Here"), QtMessageBox::kInformation, GString(),
                             GString(), GString(), GString()),
              QtMessageBox::kYes);
    EXPECT_EQ(frame.topLeft(), CentreOf(kRight, frame));
}
