/*
 * Tests the start and stop counting of GQUIFramework, its built-in strings and the look it gives
 * the application, and then the two event filters ScreenChangeFixer and GQUIMacTahoeStyleFixer.
 * The filters are not installed: the tests build events and pass them straight to eventFilter,
 * then inspect palettes, style sheets or paint counts. All tests share one QApplication and the
 * framework's static counters, so a test that calls Initialize also calls Terminate before it
 * ends.
 */
#include "qtui/core/GQUIBuiltInStrings.h"
#include "qtui/core/GQUIFramework.h"
#include "qtui/core/GQUIMacTahoeStyleFixer.h"
#include "qtui/core/ScreenChangeFixer.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/prefs/GStringManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTest>

#include <set>

// The test program's own QApplication is the administration application's
// case: one that the layer finds and does not share.
namespace
{
// Three equal channels make the colour's lightness equal to the level, so the numbers in the cases
// can be read as lightness.
QColor Grey(int level)
{
    return QColor(level, level, level);
}

// Setting a colour without naming a group changes the active, inactive and disabled groups
// together, so a later check may read any of them. Despite the name, the caller chooses the role,
// for example Base for a list.
void SetWindowColor(QWidget& widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

// Gives the filter a show event without showing the widget, so the result does not depend on a
// window system or on Qt's own handling of the event.
void Show(QObject* filter, QWidget& widget)
{
    QShowEvent event;
    filter->eventFilter(&widget, &event);
}

QString Text(int id)
{
    return StringIDToQString(id);
}

// Lets the foundation's start run up to the step with this name and then makes it fail. The
// comparison through std::string compares the characters, not the pointers.
void FailStringManagerStart(const char* step)
{
    if (std::string(step) == "string manager")
        throw GSimpleException(40068);
}

// Counts paint events and draws nothing, so a repaint can be seen without comparing pixels.
class PaintCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int mPaints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++mPaints; }
};
} // namespace

TEST(GQUIFramework, StartAndStopAreCounted)
{
    // A stop without a start must leave the count at 0 and not take it below.
    GQUIFramework::Terminate();
    EXPECT_EQ(GQUIFramework::GetStartCount(), 0);
    GQUIFramework::Initialize();
    GQUIFramework::Initialize();
    // Two starts of the framework take only one start of the foundation, and only the last stop
    // gives it back.
    EXPECT_EQ(GBasicFramework::GetStartCount(), 1);
    GQUIFramework::Terminate();
    EXPECT_EQ(GQUIFramework::GetStartCount(), 1);
    EXPECT_EQ(GBasicFramework::GetStartCount(), 1);
    GQUIFramework::Terminate();
    EXPECT_EQ(GQUIFramework::GetStartCount(), 0);
    EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
    // The application that the layer found is not the layer's to delete.
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}

// A foundation start that failed is not stopped: the stop would end the
// foundation that another part of the program started in the meantime.
TEST(GQUIFramework, FailedFoundationStartIsNotStopped)
{
    // The hook is global, so it is set for this one start only; otherwise the foundation started
    // below would fail in the same way.
    gBasicFrameworkStartStepHookForTesting = &FailStringManagerStart;
    // The exception must not leave Initialize, or the test would end here.
    GQUIFramework::Initialize();
    gBasicFrameworkStartStepHookForTesting = nullptr;
    EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
    {
        // Stands for another part of the program that starts the foundation after the failure. Its
        // count of 1 must survive the framework's stop, and its own destructor then brings the
        // count to 0.
        GBasicFramework other;
        GQUIFramework::Terminate();
        EXPECT_EQ(GBasicFramework::GetStartCount(), 1);
    }
    EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
}

TEST(GQUIFramework, BuiltInStringsAreRegistered)
{
    EXPECT_EQ(GQUIBuiltInStrings::GetCount(), 87);
    std::set<int> ids;
    for (int i = 0; i < GQUIBuiltInStrings::GetCount(); ++i)
        ids.insert(GQUIBuiltInStrings::GetEntries()[i].mID);
    // The set drops duplicates, so 87 distinct numbers for 87 entries prove that no ID is used
    // twice. A new string changes both counts.
    EXPECT_EQ(ids.size(), 87u);
    // The set is sorted, so its last element is the highest ID.
    EXPECT_EQ(*ids.rbegin(), 11010144);

    GBasicFramework foundation;
    GQUIFramework::Initialize();
    EXPECT_EQ(Text(1100), QStringLiteral("Don't show this message again"));
    EXPECT_EQ(Text(2440), QStringLiteral("Password"));
    EXPECT_EQ(Text(2441), QStringLiteral("Confirm Password"));
    EXPECT_EQ(Text(2442), QStringLiteral("Wrong confirm"));
    EXPECT_EQ(Text(2443), QStringLiteral("Passwords do not match"));
    // The placeholder comes back unfilled; putting a value in is left to the caller.
    EXPECT_EQ(Text(2421), QStringLiteral("Select \"%1\""));
    EXPECT_EQ(Text(1), QStringLiteral("Framework DEBUG Alert\n\n%1\n\n"));
    GQUIFramework::Terminate();
}

TEST(GQUIFramework, NativeLook)
{
    // Taken before Initialize, as the reference for the widget classes whose palette must not
    // change.
    const QPalette before = QApplication::palette();
    GQUIFramework::Initialize();
    const QString sheet = qApp->styleSheet();
    // The length together with the first and last rule pins the whole sheet without repeating it;
    // an edit to any rule that changes its length has to be followed here.
    EXPECT_EQ(sheet.size(), 331);
    EXPECT_TRUE(sheet.startsWith(QStringLiteral("QRadioButton { spacing:5px;}")));
    EXPECT_TRUE(sheet.endsWith(QStringLiteral("QSlider { padding-top: 10px; } ")));
    // A default-constructed QLocale takes the application's default locale, so this reads what
    // Initialize set.
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_TRUE(QLocale().numberOptions().testFlag(QLocale::OmitGroupSeparator));
    EXPECT_EQ(QLocale().toString(1234567), QStringLiteral("1234567"));

    // Inactive lists keep the active selection colours; others do not change.
    const QPalette lists = QApplication::palette("QListWidget");
    EXPECT_EQ(lists.color(QPalette::Inactive, QPalette::Highlight),
              lists.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(lists.color(QPalette::Inactive, QPalette::HighlightedText),
              lists.color(QPalette::Active, QPalette::HighlightedText));
    const QPalette others = QApplication::palette("QTreeView");
    EXPECT_EQ(others.color(QPalette::Inactive, QPalette::Highlight),
              before.color(QPalette::Inactive, QPalette::Highlight));
    GQUIFramework::Terminate();
}

// Draws a small grid and looks at one pixel for each preference value. Only the text true turns
// the guides on: yes and a missing preference both leave them off.
TEST(GQUIFramework, LayoutGuidesFollowThePreference)
{
    struct Case
    {
        const char* value;
        bool guides;
    };
    for (const Case& test : {Case{"true", true}, Case{"yes", false}, Case{nullptr, false}})
    {
        GBasicFramework foundation;
        GPrefModule* module = new GPrefMemoryModule;
        if (test.value != nullptr)
            module->Set(GBuffer("General"), GBuffer("ShowQtLayoutDebugGuides"), GString(test.value));
        // The module is added before Initialize, so the result is the same whether the preference
        // is read at the start or on painting.
        GPreferences::AddModule(-3, module, true);
        GQUIFramework::Initialize();
        QWidget window;
        // A white background makes sure that a blue corner can only come from the guides.
        window.setStyleSheet(QStringLiteral("QWidget { background: white; }"));
        QGridLayout* layout = new QGridLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("a")), 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("b")), 1, 1);
        window.resize(120, 90);
        const QImage image = window.grab().toImage();
        // The corner is taken from the image's own size, because on a display with a higher pixel
        // ratio the image is larger than 120 by 90.
        const QColor corner = image.pixelColor(image.width() - 1, image.height() - 1);
        EXPECT_EQ(corner == QColor(Qt::blue), test.guides) << (test.value ? test.value : "none");
        GQUIFramework::Terminate();
        GPreferences::RemoveModule(-3);
    }
}

TEST(GQUIFramework, ScreenChangesRepaintWindows)
{
    ScreenChangeFixer fixer;
    for (int type : {int(QEvent::ApplicationFontChange), int(QEvent::ScreenChangeInternal), 222})
    {
        PaintCounter window;
        PaintCounter* child = new PaintCounter(&window);
        child->resize(20, 20);
        window.resize(60, 60);
        window.show();
        // The first paints must be over before the count is read, or a late one would pass for the
        // repaint under test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(0);
        const int before = child->mPaints;
        QEvent event(static_cast<QEvent::Type>(type));
        // False lets the event go on to the window: the filter reacts to it but must not consume
        // it.
        EXPECT_FALSE(fixer.eventFilter(&window, &event));
        // The repaint may come later through the event loop, hence the wait of up to 5 s. The
        // child is watched because refreshing the window has to reach the widgets inside it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return child->mPaints > before; }, 5000)) << type;
    }
    // Other widgets than windows and other events are left alone.
    PaintCounter window;
    PaintCounter* child = new PaintCounter(&window);
    QEvent font(QEvent::ApplicationFontChange);
    EXPECT_FALSE(fixer.eventFilter(child, &font));
    // Null is accepted and must do nothing.
    ScreenChangeFixer::RefreshWindow(nullptr);
}

// The cases fit a ceiling for each window type, 236 for popups and 247 for ordinary windows. A
// popup at 240 goes down to 236 while a window at 240 stays, and a popup at 230 is not brightened.
TEST(GQUIFramework, TahoeFixerTonesDownWindows)
{
    struct Case
    {
        Qt::WindowType type;
        int lightness;
        int expected;
    };
    GQUIMacTahoeStyleFixer fixer;
    for (const Case& test : {Case{Qt::Popup, 240, 236}, Case{Qt::Window, 240, 240},
                             Case{Qt::Window, 250, 247}, Case{Qt::Popup, 230, 230}})
    {
        QWidget window(nullptr, test.type);
        SetWindowColor(window, QPalette::Window, Grey(test.lightness));
        Show(&fixer, window);
        EXPECT_EQ(window.palette().color(QPalette::Inactive, QPalette::Window), Grey(test.expected))
            << test.lightness;
        // The background fill is switched on only where the colour was changed; a window left
        // alone keeps its setting.
        EXPECT_EQ(window.autoFillBackground(), test.expected != test.lightness);
    }
}

TEST(GQUIFramework, TahoeFixerTonesDownPopupLists)
{
    GQUIMacTahoeStyleFixer fixer;
    QWidget popup(nullptr, Qt::Popup);
    // The list is only a child of the popup, yet it gets the popup's tone of 236, so the window it
    // belongs to counts. Its viewport must get the same colour, in the Window role.
    QListView* list = new QListView(&popup);
    SetWindowColor(*list, QPalette::Base, Grey(255));
    Show(&fixer, *list);
    EXPECT_EQ(list->palette().color(QPalette::Base), Grey(236));
    EXPECT_EQ(list->viewport()->palette().color(QPalette::Window), Grey(236));
}

TEST(GQUIFramework, TahoeFixerNamesScrollAreasOnce)
{
    GQUIMacTahoeStyleFixer fixer;
    QScrollArea area;
    // A name that already exists must be kept and used in the rule. The selector with the name
    // keeps the background from spreading to the widgets inside.
    area.viewport()->setObjectName(QStringLiteral("list"));
    SetWindowColor(*area.viewport(), QPalette::Window, Grey(255));
    area.setWidget(new QWidget);
    Show(&fixer, area);
    // The second show must find the work done: the rules checked below may occur only once.
    Show(&fixer, area);
    const QString rule = QStringLiteral("QWidget#list { background-color: rgb(247, 247, 247); }");
    EXPECT_EQ(area.viewport()->styleSheet(), rule);
    // With this attribute Qt paints the background that the style sheet gives.
    EXPECT_TRUE(area.viewport()->testAttribute(Qt::WA_StyledBackground));
    EXPECT_EQ(area.widget()->objectName(), QStringLiteral("GpvMacTahoeScrollAreaContent"));
    EXPECT_EQ(area.widget()->styleSheet().count(QStringLiteral("background-color")), 1);
}

// The plain edit gets the square corner rule added behind its own style, so its red text stays.
// The rounded edit already sets a border radius and must remain as it is.
TEST(GQUIFramework, TahoeFixerSquaresLineEdits)
{
    GQUIMacTahoeStyleFixer fixer;
    QLineEdit plain;
    QLineEdit rounded;
    rounded.setStyleSheet(QStringLiteral("QLineEdit { border-radius: 4px; }"));
    plain.setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    for (QLineEdit* edit : {&plain, &rounded})
    {
        QEvent polish(QEvent::Polish);
        fixer.eventFilter(edit, &polish);
        // Changing a style sheet itself causes a style change event, so the filter must recognise
        // its own rule. After both events the rule may stand there only once.
        QEvent style(QEvent::StyleChange);
        fixer.eventFilter(edit, &style);
    }
    EXPECT_EQ(plain.styleSheet(),
              QStringLiteral("QLineEdit { color: red; } QLineEdit { border-radius: 0px; }"));
    EXPECT_EQ(rounded.styleSheet(), QStringLiteral("QLineEdit { border-radius: 4px; }"));
}
