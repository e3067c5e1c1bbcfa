/*
 * Tests GQUIWindow and the functions that store widget states, using real windows and a real
 * settings file. The fixture registers a settings folder named after the running test, so stored
 * values do not pass from one test to another. A typical test shows, moves and hides or destroys a
 * window in an inner scope, then reads the file or opens a second window to see what was kept.
 * Other tests record the framework's open, close and modal callbacks in a global list, or check
 * how popups and a visibility subject act on a window.
 */
#include "qtui/core/GQUIFramework.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/windows/GQUIGeometryFile.h"
#include "qtui/windows/GQUIVisibleStateSubject.h"
#include "qtui/windows/GQUIWidgetStates.h"
#include "qtui/windows/GQUIWindow.h"

#include "support/QtModalDriver.h"
#include "support/QtTestMain.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

// A window class of the kind the application derives, with meta-object data.
class GeometryTestDialog : public GQUIWindow
{
    Q_OBJECT

public:
    // The class name, not the title, is what tests look for after "Geometry/" in the settings
    // keys.
    explicit GeometryTestDialog(uint8_t kind = kModeless) : GQUIWindow(GString("Geometry"), kind) {}
};

// A subclass without meta-object data of its own.
class PlainEditDialog : public GQUIWindow
{
public:
    PlainEditDialog() : GQUIWindow(GString("Plain"), kModeless) {}
};

namespace
{
// The callbacks are plain functions without a context argument, so they record here. The letters
// mark modal begin and end (b, e) and modeless open and close (o, c); the order of entries is the
// order of the calls.
std::vector<std::pair<char, WId>> gNotes;

void NoteBegin(WId window)
{
    gNotes.emplace_back('b', window);
}
void NoteEnd(WId window)
{
    gNotes.emplace_back('e', window);
}
void NoteOpen(WId window)
{
    gNotes.emplace_back('o', window);
}
void NoteClose(WId window)
{
    gNotes.emplace_back('c', window);
}

// A popup that refuses to close for a number of hides, as one whose hide is
// held back by its owner.
class StubbornPopup : public QWidget
{
public:
    // The popup flag makes Qt report this widget as the active popup once it is shown.
    StubbornPopup() : QWidget(nullptr, Qt::Popup) {}
    int mHides = 0;
    // High enough that code hiding the popup in a loop until it is gone would run up a clearly
    // wrong count in mHides.
    int mRefusals = 1000;

    // Hiding a widget passes through here with false, so this one override can refuse it.
    void setVisible(bool visible) override
    {
        // The order of the conditions matters: mHides grows only for a hide request made while the
        // popup is visible. With mHides at 1 and mRefusals set to 0, the test 1 < 0 fails and the
        // hide goes through.
        if (!visible && isVisible() && mHides++ < mRefusals)
            return;
        QWidget::setVisible(visible);
    }
};

// Lets a test set the wanted state by hand; the window learns of it when the test calls Notify().
class VisibleSubject : public GQUIVisibleStateSubject
{
public:
    bool ShouldBeVisible() const override { return mWanted; }
    bool mWanted = false;
};

class GQUIWindowTest : public ::testing::Test
{
protected:
    GQUIWindowTest()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = QString::fromStdString(QtTestHomeFolder()) + u'/' + QString::fromLatin1(info->name()) +
                  QStringLiteral("/Velmora Prefs Folder/Quarlex Corvane");
        // The folder is registered but not created. The code under test has to make it, which lets
        // a test check the permissions it gives.
        GFileSystem::SetSpecialFolder(GSpecialFolder::kApplicationSettings, QStringToGPathName(mFolder));
        // Must match the file name used by the geometry code, or the helpers below would read an
        // empty settings file.
        mFile = mFolder + QStringLiteral("/UIGeometrySettingsQt5.ini");
        QScreen* primary = QGuiApplication::primaryScreen();
        mScreen = primary->geometry();
        QCursor::setPos(mScreen.center());
    }
    // The callbacks and the special folder are global, so they are reset here before mFoundation
    // is destroyed; otherwise later tests would still be using them.
    ~GQUIWindowTest() override
    {
        GQUIFramework::SetModalBeginCallback(nullptr);
        GQUIFramework::SetModalEndCallback(nullptr);
        GQUIFramework::SetModelessOpenCallback(nullptr);
        GQUIFramework::SetModelessCloseCallback(nullptr);
        gNotes.clear();
        GFileSystem::RemoveSpecialFolder(GSpecialFolder::kApplicationSettings);
    }

    // Gives the top left corner that centres the window's frame. The tests compare it exactly, so
    // the rounding matters: with a screen 800 wide from 0 and a frame of 301 this is 400 - 150 =
    // 250, while (800 - 301) / 2 would be 249.
    QPoint Centred(const QWidget& window) const
    {
        const QRect frame = window.frameGeometry();
        return QPoint(mScreen.left() + mScreen.width() / 2 - frame.width() / 2,
                      mScreen.top() + mScreen.height() / 2 - frame.height() / 2);
    }

    QStringList Keys() const { return QSettings(mFile, QSettings::IniFormat).allKeys(); }

    // Where a window would be put by the geometry stored under the key.
    QPoint StoredPosition(const QString& key) const
    {
        // The stored bytes are in Qt's own format, so a throwaway window applies them and is asked
        // for its position. If the key is missing, restoreGeometry gets an empty array and leaves
        // the probe where it was.
        QWidget probe;
        probe.resize(10, 10);
        probe.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&probe));
        probe.restoreGeometry(QSettings(mFile, QSettings::IniFormat).value(key).toByteArray());
        return probe.pos();
    }

    // Waits until the window is really on the screen, because the window system may place it some
    // time after show() returns.
    static void ShowAndWait(QWidget& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    GBasicFramework mFoundation;
    QString mFolder;
    QString mFile;
    QRect mScreen;
};

// QFile reports the owner's rights and those of the current user separately, so an exact
// comparison needs both sets. Together they mean mode 0600 for a file owned by the user.
constexpr QFile::Permissions kPrivateFile =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
// A folder needs the execute right as well to be entered, which makes this 0700.
constexpr QFile::Permissions kPrivateFolder = kPrivateFile | QFile::ExeOwner | QFile::ExeUser;
} // namespace

TEST_F(GQUIWindowTest, FirstShowIsCentredThenTheGeometryIsKept)
{
    {
        // The inner scope destroys this window before the second one is created, so the second can
        // get its geometry only from the file.
        GeometryTestDialog window;
        window.resize(300, 200);
        ShowAndWait(window);
        EXPECT_EQ(window.frameGeometry().topLeft(), Centred(window));
        window.move(40, 50);
        window.hide();
    }
    EXPECT_TRUE(Keys().contains(QStringLiteral("Geometry/GeometryTestDialog")));
    EXPECT_EQ(QFile::permissions(mFile), kPrivateFile);
    // Both the settings folder and its parent were missing before, and both must be made private,
    // not just the innermost one.
    for (const QString& folder : {mFolder, QFileInfo(mFolder).path()})
        EXPECT_EQ(QFileInfo(folder).permissions(), kPrivateFolder) << folder.toStdString();

    // This window is neither resized nor moved by the test; its size and place have to come from
    // the file.
    GeometryTestDialog again;
    ShowAndWait(again);
    EXPECT_EQ(again.pos(), QPoint(40, 50));
    EXPECT_EQ(again.size(), QSize(300, 200));
    again.hide();
    // Qt rewrites the file through a new one; the mode stays private.
    EXPECT_EQ(QFile::permissions(mFile), kPrivateFile);
}

TEST_F(GQUIWindowTest, ExistingFileIsMadePrivate)
{
    QDir().mkpath(mFolder);
    QFile file(mFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Opens the file to group and others, so that finding it private afterwards shows the window
    // code tightened a file it did not create.
    file.setPermissions(kPrivateFile | QFile::ReadGroup | QFile::ReadOther);
    {
        GeometryTestDialog window;
        ShowAndWait(window);
    }
    EXPECT_EQ(QFile::permissions(mFile), kPrivateFile);
}

// Both windows have the same class and so share one key; the later write replaces the earlier.
// Destruction keeps the result, since locals are destroyed in reverse order and first is again the
// last to go.
TEST_F(GQUIWindowTest, TheWindowHiddenLastWins)
{
    {
        GeometryTestDialog first;
        GeometryTestDialog second;
        ShowAndWait(first);
        ShowAndWait(second);
        first.move(10, 20);
        second.move(200, 150);
        second.hide();
        first.hide();
    }
    EXPECT_EQ(StoredPosition(QStringLiteral("Geometry/GeometryTestDialog")), QPoint(10, 20));
}

TEST_F(GQUIWindowTest, SubclassWithoutMetaObjectUsesItsTypeName)
{
    {
        PlainEditDialog window;
        ShowAndWait(window);
    }
    // Without Q_OBJECT the meta-object would report the base class, and such subclasses would
    // share one key. The type name is used instead, in the form GCC and Clang give it: the length,
    // 15, followed by the name.
    EXPECT_TRUE(Keys().contains(QStringLiteral("Geometry/15PlainEditDialog")))
        << Keys().join(u',').toStdString();
    EXPECT_FALSE(Keys().contains(QStringLiteral("Geometry/GQUIWindow")));
}

// Turning saving off stops two things, reading the stored geometry at show and writing it at
// destruction, while hiding still writes. With saving off the file ends at (70, 80), with saving
// on at (90, 95).
TEST_F(GQUIWindowTest, SavingOffStillWritesAtHide)
{
    const QString key = QStringLiteral("Geometry/GeometryTestDialog");
    for (bool saving : {false, true})
    {
        {
            // Leaves (30, 40) in the file when it is destroyed, as the position the next window
            // may or may not take up.
            GeometryTestDialog earlier;
            earlier.resize(200, 100);
            ShowAndWait(earlier);
            earlier.move(30, 40);
        }
        auto window = std::make_unique<GeometryTestDialog>();
        window->SetSaveGeometry(saving);
        window->resize(200, 100);
        ShowAndWait(*window);
        EXPECT_EQ(window->pos() == QPoint(30, 40), saving);
        window->move(70, 80);
        window->hide();
        EXPECT_EQ(StoredPosition(key), QPoint(70, 80));
        // Moved while hidden, so this position can reach the file only through the destructor.
        window->move(90, 95);
        window.reset();
        EXPECT_EQ(StoredPosition(key), saving ? QPoint(90, 95) : QPoint(70, 80));
    }
}

TEST_F(GQUIWindowTest, SplittersHaveKeysOfTheirOwn)
{
    {
        GeometryTestDialog window;
        QVBoxLayout* layout = new QVBoxLayout(&window);
        for (const char* name : {"left", "right"})
        {
            QSplitter* splitter = new QSplitter(&window);
            // The object name becomes the last part of the splitter's key, so two splitters in one
            // window need different names.
            splitter->setObjectName(QString::fromLatin1(name));
            splitter->addWidget(new QWidget);
            splitter->addWidget(new QWidget);
            layout->addWidget(splitter);
            window.AddSplitter(splitter);
        }
        ShowAndWait(window);
    }
    QStringList keys = Keys();
    keys.sort();
    // Comparing the whole list also rules out extra keys, not just missing ones.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Geometry/GeometryTestDialog"),
                                 QStringLiteral("Geometry/GeometryTestDialog/left"),
                                 QStringLiteral("Geometry/GeometryTestDialog/right")}));
}

TEST_F(GQUIWindowTest, SuffixesSeparateGeometries)
{
    {
        GeometryTestDialog window;
        // The text is appended to the class name and does not replace it, so windows of one class
        // can keep separate geometries.
        window.SetGeometryKey(GString("_B"));
        ShowAndWait(window);
    }
    EXPECT_EQ(Keys(), QStringList{QStringLiteral("Geometry/GeometryTestDialog_B")});
}

// The open callback belongs to the first show and the close callback to destruction; hiding and
// showing again in between adds no note.
TEST_F(GQUIWindowTest, ModelessWindowIsAnnouncedOnce)
{
    GQUIFramework::SetModelessOpenCallback(&NoteOpen);
    GQUIFramework::SetModelessCloseCallback(&NoteClose);
    WId id = 0;
    {
        GeometryTestDialog window;
        window.show();
        window.hide();
        window.show();
        // Fetched inside the scope, because the id has to be known after the window is gone.
        id = window.winId();
        EXPECT_EQ(gNotes.size(), 1u);
    }
    ASSERT_EQ(gNotes.size(), 2u);
    EXPECT_EQ(gNotes[0], std::make_pair('o', id));
    EXPECT_EQ(gNotes[1], std::make_pair('c', id));
}

TEST_F(GQUIWindowTest, ModalRunIsAnnouncedAroundTheRun)
{
    GQUIFramework::SetModalBeginCallback(&NoteBegin);
    GQUIFramework::SetModalEndCallback(&NoteEnd);
    GeometryTestDialog window(GQUIWindow::kModal);
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    size_t notesDuringRun = 0;
    WhenModalAppears(
        [&notesDuringRun](QWidget* modal)
        {
            // One note at this moment means that begin was announced before the loop started and
            // end had not been announced yet.
            notesDuringRun = gNotes.size();
            static_cast<QDialog*>(modal)->accept();
        });
    // Calling winId() creates the native window if need be, so the id is fixed before the run and
    // can be compared with both notes.
    const WId announced = window.winId();
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_EQ(notesDuringRun, 1u);
    ASSERT_EQ(gNotes.size(), 2u);
    EXPECT_EQ(gNotes[0], std::make_pair('b', announced));
    EXPECT_EQ(gNotes[1], std::make_pair('e', announced));
}

TEST_F(GQUIWindowTest, ClosingADialogDoesNotEndTheProgram)
{
    GeometryTestDialog window;
    // A window without this attribute does not count when Qt decides whether the last window has
    // been closed.
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_TRUE(window.isSizeGripEnabled());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Geometry"));
}

TEST_F(GQUIWindowTest, NewScreenSavesAndReadsBack)
{
    GeometryTestDialog window;
    ShowAndWait(window);
    window.move(120, 130);
    // Emits the signal by hand, with no real change of screens. The window has to store its
    // present place and read it back, so the file is up to date without a hide and the window does
    // not move.
    emit qApp->screenAdded(QGuiApplication::primaryScreen());
    EXPECT_EQ(StoredPosition(QStringLiteral("Geometry/GeometryTestDialog")), QPoint(120, 130));
    EXPECT_EQ(window.pos(), QPoint(120, 130));
}

// Without the application's settings folder there is no file: nothing is
// written into the working folder, and windows are centred.
TEST_F(GQUIWindowTest, NoSettingsFolderNoFile)
{
    GFileSystem::RemoveSpecialFolder(GSpecialFolder::kApplicationSettings);
    const QString working = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/working");
    QDir().mkpath(working);
    const QString before = QDir::currentPath();
    // If the missing folder led to a relative file name, the file would turn up here, where the
    // check at the end finds it.
    QDir::setCurrent(working);
    {
        GeometryTestDialog window;
        window.resize(200, 100);
        ShowAndWait(window);
        EXPECT_EQ(window.frameGeometry().topLeft(), Centred(window));
        window.move(5, 5);
        window.hide();
        // With nothing stored, a second show centres the window again and does not return to (5,
        // 5).
        ShowAndWait(window);
        EXPECT_EQ(window.frameGeometry().topLeft(), Centred(window));
    }
    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    SaveMainWindowState(&main);
    // The current folder belongs to the whole process, so it is put back before the last check.
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(GQUIWindowTest, ComboPopupInAWindowStaysOpen)
{
    GeometryTestDialog window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QComboBox* box = new QComboBox(&window);
    box->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    layout->addWidget(box);
    ShowAndWait(window);
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    QWidget* popup = QApplication::activePopupWidget();
    // Lets events queued by opening the popup reach the window, which must not take them as a
    // reason to close it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), popup);
    // A change of the window's size closes it.
    window.resize(window.width() + 40, window.height() + 40);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The resize has to ask the active popup to hide once and then carry on. Code that repeated the
// request until no popup was active would be held up by this one.
TEST_F(GQUIWindowTest, PopupThatStaysActiveDoesNotHoldTheWindow)
{
    GeometryTestDialog window;
    ShowAndWait(window);
    StubbornPopup popup;
    popup.resize(20, 20);
    popup.show();
    ASSERT_EQ(QApplication::activePopupWidget(), &popup);
    window.resize(window.width() + 10, window.height() + 10);
    EXPECT_EQ(popup.mHides, 1);
    // With no refusals left the hide below succeeds, so the popup does not stay active for later
    // tests.
    popup.mRefusals = 0;
    popup.hide();
}

TEST_F(GQUIWindowTest, VisibleStateFollowsTheSubject)
{
    GQUIFramework::SetModelessOpenCallback(&NoteOpen);
    // Declared before the window, so it is destroyed after it and the window does not outlive its
    // subject.
    VisibleSubject subject;
    GeometryTestDialog window;
    window.SetVisibleStateSubject(&subject);
    subject.mWanted = true;
    subject.Notify();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(subject.GetVisibleFlag());
    EXPECT_EQ(gNotes.size(), 1u);
    subject.mWanted = false;
    subject.Notify();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(subject.GetVisibleFlag());
    // Once detached, the window must ignore the subject; the Notify that follows would otherwise
    // show it.
    window.SetVisibleStateSubject(nullptr);
    subject.mWanted = true;
    subject.Notify();
    EXPECT_FALSE(window.isVisible());
}

// The number of columns is stored next to the header state, under a key made of the header's class
// and the tree's object name. With three stored and five present, sections 3 and 4 are new and get
// hidden.
TEST_F(GQUIWindowTest, HeaderWithStoredCountHidesNewSections)
{
    {
        QTreeWidget tree;
        tree.setObjectName(QStringLiteral("groups"));
        tree.setColumnCount(3);
        tree.header()->resizeSection(1, 123);
        SaveHeaderState(tree.header());
    }
    EXPECT_EQ(QSettings(mFile, QSettings::IniFormat)
                  .value(QStringLiteral("ColumnCount/QHeaderView_groups"))
                  .toInt(),
              3);
    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("groups"));
    tree.setColumnCount(5);
    RestoreHeaderState(tree.header(), true);
    for (int section = 0; section < 5; ++section)
        EXPECT_EQ(tree.header()->isSectionHidden(section), section >= 3) << section;

    // Nothing is stored under this name, and the result is as if one column were known: section 0
    // stays visible and the others are hidden.
    QTreeWidget fresh;
    fresh.setObjectName(QStringLiteral("never saved"));
    fresh.setColumnCount(4);
    RestoreHeaderState(fresh.header(), true);
    EXPECT_FALSE(fresh.header()->isSectionHidden(0));
    EXPECT_TRUE(fresh.header()->isSectionHidden(1));
    EXPECT_TRUE(fresh.header()->isSectionHidden(3));
    QTreeWidget untouched;
    untouched.setColumnCount(4);
    // With false as the second argument, new sections are not hidden.
    RestoreHeaderState(untouched.header(), false);
    EXPECT_FALSE(untouched.header()->isSectionHidden(3));
}

TEST_F(GQUIWindowTest, HeaderStateRoundTrips)
{
    {
        QTreeWidget tree;
        tree.setObjectName(QStringLiteral("users"));
        tree.setColumnCount(3);
        tree.header()->resizeSection(0, 211);
        tree.header()->hideSection(2);
        SaveHeaderState(tree.header());
    }
    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("users"));
    tree.setColumnCount(3);
    // False is passed here, so a hidden section 2 must come from the saved state and not from the
    // column count.
    RestoreHeaderState(tree.header(), false);
    EXPECT_EQ(tree.header()->sectionSize(0), 211);
    EXPECT_TRUE(tree.header()->isSectionHidden(2));
}

TEST_F(GQUIWindowTest, TreeExpandStateRoundTrips)
{
    // Builds the same tree for saving and restoring. Each top level item gets a child so that
    // there is something to expand; the tree owns the items.
    auto fill = [](QTreeWidget& tree)
    {
        tree.setObjectName(QStringLiteral("paths"));
        for (int i = 0; i < 3; ++i)
        {
            QTreeWidgetItem* item = new QTreeWidgetItem(&tree);
            new QTreeWidgetItem(item);
        }
    };
    {
        QTreeWidget tree;
        fill(tree);
        tree.topLevelItem(0)->setExpanded(true);
        tree.topLevelItem(2)->setExpanded(true);
        SaveTreeExpandState(&tree);
    }
    QTreeWidget tree;
    fill(tree);
    new QTreeWidgetItem(&tree); // beyond the stored list
    // Three states were stored but four items exist. The stored ones are matched by position, and
    // the extra item must not upset them.
    RestoreTreeExpandState(&tree);
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_FALSE(tree.topLevelItem(1)->isExpanded());
    EXPECT_TRUE(tree.topLevelItem(2)->isExpanded());
}

TEST_F(GQUIWindowTest, MainWindowStateRoundTrips)
{
    {
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.setGeometry(33, 44, 321, 234);
        SaveMainWindowState(&main);
    }
    // The key joins the class name and the object name, so a main window needs an object name of
    // its own to be told apart from others.
    EXPECT_TRUE(Keys().contains(QStringLiteral("Geometry/QWidget_main")));
    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    RestoreMainWindowState(&main);
    EXPECT_EQ(main.size(), QSize(321, 234));
    QWidget other;
    other.setObjectName(QStringLiteral("other"));
    other.resize(50, 60);
    // Nothing is stored for this name, so the window must keep the size it already has.
    RestoreMainWindowState(&other);
    EXPECT_EQ(other.size(), QSize(50, 60));
}

#include "GQUIWindowTest.moc"
