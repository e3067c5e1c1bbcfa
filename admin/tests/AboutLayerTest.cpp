/*
 * Exercises AboutLayer in one process: the splash screen, the About dialog, the branding,
 * observers and the hooks around modal windows. The fixture installs the application record, the
 * resources and a support-info provider before a test and takes the layer down afterwards, because
 * that state is shared between tests. ShowAboutDialog blocks until its dialog closes, so a test
 * first gives WhenModalAppears a callback that inspects and closes the window, and only then makes
 * the call. What the callback stores in locals is checked once the call has returned.
 */
#include "admin/about/AboutLayer.h"

#include "admin/app/GCVAResources.h"
#include "admin/branding/GCVABranding.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/startup/GBasicFramework.h"
#include "qtui/about/GabAboutDialog.h"
#include "qtui/about/GabBranding.h"
#include "qtui/about/GabResources.h"
#include "qtui/about/GabSplashScreen.h"
#include "qtui/about/GabtAboutTool.h"
#include "qtui/about/tests/support/AboutTestSupport.h"

#include "qtui/text/QtTextConversions.h"

#include "support/QtModalDriver.h"
#include "support/QtTestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <ctime>
#include <stdexcept>

#include <gtest/gtest.h>

namespace
{

using abouttest::GatedProvider;
using abouttest::WaitUntil;

// Keeps the received signal IDs in order of arrival, so a test can compare both their number and
// their sequence.
class AboutReceiver : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t signalID, const GEmptyMessage&) override { mSignals.push_back(signalID); }
    std::vector<int32_t> mSignals;
};

class Watcher : public GObserverT<>
{
public:
    void Update(GSubjectT<>*) override { ++mUpdates; }
    int mUpdates = 0;
};

// Processor time used by the calling thread, not time on the clock: 1 s and 250,000,000 ns come
// back as 1.25. A sleeping thread adds almost nothing to it, which is how a sleeping wait is told
// from a spinning one.
double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Has the plain function form that RunAction takes, so it can be passed by address; marking the
// tool as changed is its whole work.
void ChangingAction(GabtAboutTool* tool)
{
    tool->SetChanged();
}

class AboutLayerTest : public ::testing::Test
{
protected:
    AboutLayerTest()
    {
        abouttest::InstallApplicationRecord();
        GCVAInitResources();
        GabInitResources();
        // The gate is opened before the provider gets it, so a report in these tests does not wait
        // for a later step.
        mOpen.Open();
        GflSupportInfo::SetInstance(new GatedProvider(mOpen, mBuilds, "report"));
    }
    ~AboutLayerTest() override
    {
        // The layer goes first, while the branding, support-info and application instances it may
        // use are still set. This body runs before mOpen and mBuilds are destroyed, so the
        // provider that was given them is replaced while they still exist.
        AboutLayer::Terminate();
        AboutLayer::SetBranding(nullptr);
        GflSupportInfo::SetInstance(nullptr);
        GflApplicationInfo::SetInstance(nullptr);
    }

    // Closes the About dialog once its report (if any) is shown.
    static void CloseAboutWhenIdle(int* currentTab = nullptr)
    {
        // Must be called before the dialog is opened: it only registers the callback, and the
        // opening call does not return until something closes the dialog.
        WhenModalAppears(
            [currentTab](QWidget* modal)
            {
                auto* dialog = qobject_cast<GabAboutDialog*>(modal);
                // An ASSERT inside a lambda leaves only the lambda, not the test. The dialog would
                // then stay open.
                ASSERT_NE(dialog, nullptr);
                if (currentTab != nullptr)
                    *currentTab = dialog->findChild<QTabWidget*>("tabs")->currentIndex();
                QPushButton* close = dialog->findChild<QPushButton*>("close");
                // Puts the wait off until this callback has returned to the dialog's event loop.
                // The pointers are captured by value because the callback's own locals are gone by
                // then.
                QTimer::singleShot(0,
                                   [dialog, close]
                                   {
                                       // The close button is disabled while the report is being
                                       // built, and click() on a disabled button does nothing, so
                                       // the click has to wait for it.
                                       EXPECT_TRUE(WaitUntil([close] { return close->isEnabled(); }));
                                       close->click();
                                       EXPECT_FALSE(dialog->isVisible());
                                   });
            });
    }

    Gate mOpen;
    Counter mBuilds;
};

TEST_F(AboutLayerTest, TheSplashScreenStaysUpASecondHoweverQuickTheStart)
{
    ASSERT_TRUE(AboutLayer::Initialize());
    AboutLayer::SetBranding(std::make_unique<GCVABranding>());
    QElapsedTimer shown;
    AboutLayer::ShowSplashScreen();
    // Started after the splash screen is up, so the time spent on showing it does not count
    // towards the second measured below.
    shown.start();
    GabSplashScreen* splash = AboutLayer::GetSplashScreen();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(splash->pixmap().size(), QSize(908, 511));
    EXPECT_FALSE(splash->IsReadyToClose());
    // Read just before the hide, so that the difference covers only the wait inside
    // HideSplashScreen.
    const double busyBefore = ThreadSeconds();
    AboutLayer::HideSplashScreen();
    EXPECT_GE(shown.elapsed(), 1000);
    // The wait sleeps in the event loop; it does not spin.
    EXPECT_LT(ThreadSeconds() - busyBefore, 0.5);
    EXPECT_EQ(AboutLayer::GetSplashScreen(), nullptr);

    // Once per run.
    AboutLayer::ShowSplashScreenOnce();
    // The plain ShowSplashScreen above already counts as the showing for this run, so the "once"
    // variant shows nothing.
    EXPECT_EQ(AboutLayer::GetSplashScreen(), nullptr);
}

TEST_F(AboutLayerTest, HidingWithoutASplashScreenDoesNothing)
{
    // Checked both before Initialize and after it: neither a missing tool nor a missing splash
    // screen makes hiding fail.
    AboutLayer::HideSplashScreen();
    ASSERT_TRUE(AboutLayer::Initialize());
    AboutLayer::HideSplashScreen();
    EXPECT_EQ(AboutLayer::GetSplashScreen(), nullptr);
}

// The start goes on after an error box shown while the splash screen
// stands, and the box is not under it.
TEST_F(AboutLayerTest, AnErrorBoxDuringTheSplashScreenIsAnsweredAndTheStartGoesOn)
{
    ASSERT_TRUE(AboutLayer::Initialize());
    AboutLayer::ShowSplashScreen();
    GabSplashScreen* splash = AboutLayer::GetSplashScreen();
    bool splashHidden = false;
    WhenModalAppears(
        [&](QWidget* box)
        {
            // Must be read while the box is open, since that is the moment the splash screen could
            // cover it.
            splashHidden = !splash->isVisible();
            // Ends the exec() below, which would otherwise block the test for good.
            qobject_cast<QMessageBox*>(box)->accept();
        });
    QMessageBox(QMessageBox::Critical, QStringLiteral("Connection error"), QStringLiteral("text")).exec();
    EXPECT_TRUE(splashHidden);
    AboutLayer::HideSplashScreen();
    EXPECT_EQ(AboutLayer::GetSplashScreen(), nullptr);
}

TEST_F(AboutLayerTest, WithoutAToolTheLayerSaysItIsNotInitialized)
{
    // Runs one call and requires the exact error text. ADD_FAILURE catches the case where the call
    // returns normally, which the catch block alone would let pass.
    const auto expectError = [](const std::function<void()>& call)
    {
        try
        {
            call();
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "About layer is not initialized.");
        }
    };
    expectError([] { AboutLayer::ShowSplashScreen(); });
    expectError([] { AboutLayer::ShowAboutDialog(nullptr, 0); });
    expectError([] { AboutLayer::AddChangeListener(nullptr); });
    expectError([] { AboutLayer::RemoveChangeListener(nullptr); });
    expectError([] { AboutLayer::SetAboutTool(nullptr); });
    // Unlike the calls above, the getter does not throw without a tool; it returns null.
    EXPECT_EQ(AboutLayer::GetSplashScreen(), nullptr);
}

TEST_F(AboutLayerTest, ALoneTerminateLeavesTheFoundationAlone)
{
    // The count is compared with its value at the start rather than with a fixed number, because
    // the test program may already hold starts of its own.
    const int started = GBasicFramework::GetStartCount();
    AboutLayer::Terminate();
    EXPECT_EQ(GBasicFramework::GetStartCount(), started);
    ASSERT_TRUE(AboutLayer::Initialize());
    EXPECT_EQ(GBasicFramework::GetStartCount(), started + 1);
    AboutLayer::Terminate();
    // The second Terminate has no Initialize to match. If it gave back a start anyway, the count
    // would end at started - 1.
    AboutLayer::Terminate();
    EXPECT_EQ(GBasicFramework::GetStartCount(), started);
}

TEST_F(AboutLayerTest, WithoutABrandingThePlainOneIsMadeAndKept)
{
    ASSERT_TRUE(AboutLayer::Initialize());
    ASSERT_EQ(AboutLayer::GetBranding()->get(), nullptr);
    CloseAboutWhenIdle();
    AboutLayer::ShowAboutDialog(nullptr, 0);
    GabBranding* made = AboutLayer::GetBranding()->get();
    ASSERT_NE(made, nullptr);
    // Compares the exact type, so a class derived from GabBranding would not pass.
    EXPECT_EQ(typeid(*made), typeid(GabBranding));
    CloseAboutWhenIdle();
    AboutLayer::ShowAboutDialog(nullptr, 0);
    // The same pointer shows that the second dialog reused the branding instead of making another.
    EXPECT_EQ(AboutLayer::GetBranding()->get(), made);
}

TEST_F(AboutLayerTest, TabTwoOpensOnTheSupportInfoAndBuildsTheReport)
{
    ASSERT_TRUE(AboutLayer::Initialize());
    AboutLayer::SetBranding(std::make_unique<GCVABranding>());
    Watcher watcher;
    EXPECT_FALSE(AboutLayer::IsObserverAttached(&watcher));
    AboutLayer::AttachObserver(&watcher);
    EXPECT_TRUE(AboutLayer::IsObserverAttached(&watcher));
    int currentTab = -1;
    // Starts as true so that the false expected below must have been written by ShowAboutDialog.
    bool changed = true;
    CloseAboutWhenIdle(&currentTab);
    AboutLayer::ShowAboutDialog(nullptr, 2, &changed);
    // The argument and the tab index differ: asking for 2 selects the tab with index 1.
    EXPECT_EQ(currentTab, 1);
    EXPECT_EQ(mBuilds.Get(), 1);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(AboutLayer::WasAboutShown());
    EXPECT_EQ(watcher.mUpdates, 1);
    // The watcher is a local, so it has to be detached before it goes out of scope and leaves the
    // layer with a dangling pointer.
    AboutLayer::DetachObserver(&watcher);
    EXPECT_FALSE(AboutLayer::IsObserverAttached(&watcher));
}

TEST_F(AboutLayerTest, AChangeOfTheToolIsAnnouncedOnSignal401)
{
    auto tool = std::make_unique<GabtAboutTool>("/tmp/about");
    // The layer takes ownership of the tool in the next step, so the raw pointer is kept for the
    // later calls.
    GabtAboutTool* kept = tool.get();
    AboutLayer::SetAboutTool(std::move(tool));
    AboutReceiver receiver;
    receiver.Listen(401);
    // Created before the action starts, so the signal cannot be missed.
    QSignalSpy done(kept, &GabtAboutTool::ActionDone);
    ASSERT_TRUE(kept->RunAction(&ChangingAction, nullptr, nullptr));
    // Runs the event loop until the action is done. The vector compared below then also shows that
    // the change was announced exactly once.
    ASSERT_TRUE(done.wait(abouttest::kWaitMilliseconds));
    EXPECT_EQ(receiver.mSignals, std::vector<int32_t>{401});
}

// The web link opens the maker's site with xdg-open; when that cannot be
// started the failure is only logged.
TEST_F(AboutLayerTest, TheWebLinkOpensTheSiteAndAFailureIsOnlyLogged)
{
    ASSERT_TRUE(AboutLayer::Initialize());
    const QString bin = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/fake-bin");
    const QString opened = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/opened.txt");
    ASSERT_TRUE(QDir().mkpath(bin));
    {
        QFile script(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && /bin/mv '%1.part' '%1'\n")
                         .arg(opened)
                         .toUtf8());
        script.close();
        // Without the execute permission the script could not be started, and the first row would
        // fail.
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    struct Row
    {
        QString path;
        bool opens;
    };
    // The second row names a folder that is not created, so no xdg-open can be found through it.
    const Row rows[] = {{bin, true}, {bin + QStringLiteral("/empty"), false}};
    for (const Row& row : rows)
    {
        // Removes the result of the row before, which would otherwise satisfy the wait below.
        QFile::remove(opened);
        qputenv("PATH", row.path.toUtf8());
        QString linkText;
        WhenModalAppears(
            [&](QWidget* modal)
            {
                QLabel* link = modal->findChild<QLabel*>("link");
                ASSERT_NE(link, nullptr);
                linkText = link->text();
                // Takes the text between the first and second double quote, which is the href
                // value the label would pass on when clicked.
                const QString target = linkText.section(u'"', 1, 1);
                EXPECT_NO_THROW(emit link->linkActivated(target));
                modal->findChild<QPushButton*>("close")->click();
            });
        AboutLayer::ShowAboutDialog(nullptr, 0);
        // Restored as soon as the dialog has closed, so a failed check further down cannot leave
        // the changed PATH to other tests.
        qputenv("PATH", path);
        EXPECT_EQ(linkText, QStringLiteral("<a href=\"https://www.velmora.com/\">www.velmora.com</a>"));
        if (row.opens)
        {
            // The script runs as a process of its own, so its file can appear after the dialog has
            // closed.
            ASSERT_TRUE(WaitUntil([&] { return QFile::exists(opened); }));
            QFile file(opened);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("https://www.velmora.com/"));
        }
    }
}

TEST_F(AboutLayerTest, TheAboutTabShowsTheMakersTexts)
{
    ASSERT_TRUE(AboutLayer::Initialize());
    QStringList texts;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            for (const QLabel* label : modal->findChildren<QLabel*>())
                texts.append(label->text());
            modal->findChild<QPushButton*>("close")->click();
        });
    AboutLayer::ShowAboutDialog(nullptr, 0);
    for (int id = 253; id <= 261; ++id)
        EXPECT_FALSE(StringIDToQString(id).isEmpty()) << id;
    EXPECT_TRUE(texts.contains(StringIDToQString(260)));
    EXPECT_TRUE(texts.contains(StringIDToQString(255)));
    EXPECT_TRUE(texts.contains(QStringLiteral("T:\nF:")));
    EXPECT_TRUE(StringIDToQString(260).startsWith(QString::fromUtf8("Copyright \xc2\xa9 2026 Velmora")));
}

// At namespace scope so that the hooks, which capture nothing, can reach them. They outlive a
// single test run, hence the clearing at the start.
std::vector<WId> sBeforeModal;
std::vector<WId> sAfterModal;

TEST_F(AboutLayerTest, TheModalHooksSurroundTheAboutDialogAndTheSplashScreen)
{
    ASSERT_TRUE(AboutLayer::Initialize());
    sBeforeModal.clear();
    sAfterModal.clear();
    AboutLayer::SetBeforeModalHook([](WId window) { sBeforeModal.push_back(window); });
    AboutLayer::SetAfterModalHook(
        [](WId window)
        {
            // Recorded before the throw, so the vector proves that the hook ran even though its
            // exception does not leave ShowAboutDialog.
            sAfterModal.push_back(window);
            throw std::runtime_error("from the hook");
        });
    WId aboutWindow = 0;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            aboutWindow = modal->winId();
            modal->findChild<QPushButton*>("close")->click();
        });
    EXPECT_NO_THROW(AboutLayer::ShowAboutDialog(nullptr, 0));
    ASSERT_NE(aboutWindow, 0u);
    EXPECT_EQ(sBeforeModal, std::vector<WId>{aboutWindow});
    // The hidden dialog's native window may be a new one.
    ASSERT_EQ(sAfterModal.size(), 1u);
    EXPECT_NE(sAfterModal[0], 0u);

    AboutLayer::SetAfterModalHook([](WId window) { sAfterModal.push_back(window); });
    AboutLayer::ShowSplashScreen();
    const WId splashWindow = AboutLayer::GetSplashScreen()->winId();
    AboutLayer::HideSplashScreen();
    // One entry for each window, in the order shown: the hook runs for the splash screen as well
    // as for the dialog.
    EXPECT_EQ(sBeforeModal, (std::vector<WId>{aboutWindow, splashWindow}));
    EXPECT_EQ(sAfterModal.size(), 2u);
    // The fixture makes no call that takes a hook, so the test unsets its own; otherwise later
    // windows could still reach these vectors.
    AboutLayer::SetBeforeModalHook(nullptr);
    AboutLayer::SetAfterModalHook(nullptr);
}

} // namespace
