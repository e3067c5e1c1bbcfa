#include "AdminToolFixture.h"

#include "admin/app/GCVAResources.h"
#include "admin/tools/GCVATLanguageTool.h"
#include "admin/views/GCVAVMainDialog.h"
#include "admin/views/GCVAVPreferencesDialog.h"

#include "qtui/text/QtPathConversions.h"

#include "foundation/files/GFileSystem.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <string>

namespace
{
// The offscreen platform opens nothing: the file handler catches what the
// window asks to open (the real program's xdg-open is checked by the journeys).
class UrlRecorder : public QObject
{
    Q_OBJECT

public slots:
    // Qt finds this slot by its name through the meta-object, which is why the class needs
    // Q_OBJECT and the moc file is included at the end.
    void Open(const QUrl& url) { mOpened.append(url); }

public:
    QList<QUrl> mOpened;
};

// Looks one level deep, in the menus of the bar but not in their submenus. The text must match
// exactly, including any ampersand or dots, and the first match wins. Null means there is no such
// action.
QAction* FindAction(QMenuBar* bar, const QString& text)
{
    for (QAction* menu : bar->actions())
        if (menu->menu() != nullptr)
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text)
                    return action;
    return nullptr;
}

class GCVAVMainDialogRealServerTest : public RealServerToolTest
{
protected:
    void SetUp() override
    {
        // The resources are registered before the base fixture and so before any window is made.
        GCVAInitResources();
        RealServerToolTest::SetUp();
    }
    void TearDown() override
    {
        // The window is global and would otherwise live on into the next test. It goes before the
        // base fixture is taken down.
        GCVAVMainDialog::Destroy();
        RealServerToolTest::TearDown();
    }
};

class GCVAVMainDialogTest : public StandInToolTest
{
protected:
    void SetUp() override
    {
        GCVAInitResources();
        StandInToolTest::SetUp();
    }
    void TearDown() override
    {
        // Same order as in the real server fixture: first the window, then what it was built on.
        GCVAVMainDialog::Destroy();
        StandInToolTest::TearDown();
    }
};
} // namespace

TEST_F(GCVAVMainDialogRealServerTest, StatusTellsWhatTheServerAnswered)
{
    // The server's own answer, asked directly.
    std::unique_ptr<GCVATManagerProxy> proxy(Tools()->GetClient()->CreateProxy());
    GCVAServiceSoap::HostInfo host;
    ASSERT_EQ(SOAP_OK, proxy->GetSyncServerHostInfo(host));
    // A port of 0 is what an unfilled answer would show, so it is ruled out before the texts are
    // compared.
    ASSERT_NE(0, host.mPort);

    GCVAVMainDialog::Create();
    GCVAVMainDialog* window = GCVAVMainDialog::Get();
    ASSERT_NE(nullptr, window);
    const QString expected = QString("Service running at %1 [%2], port %3")
                                 .arg(QString::fromStdString(host.mHostname),
                                      QString::fromStdString(host.mIP), QString::number(host.mPort));
    EXPECT_EQ(expected.toStdString(), window->GetStatusLabel()->text().toStdString());
    EXPECT_NE(std::string::npos, mDump->GetText().find("Get sync server info"));

    // The text stays when the server goes.
    mServer.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(mServer.WaitForExit(status));
    window->show();
    EXPECT_EQ(expected.toStdString(), window->GetStatusLabel()->text().toStdString());
}

TEST_F(GCVAVMainDialogTest, WindowTabsAndMenus)
{
    GCVAVMainDialog::Create();
    GCVAVMainDialog* window = GCVAVMainDialog::Get();
    EXPECT_EQ("Quarlex Corvane", window->windowTitle().toStdString());
    EXPECT_EQ(QSize(631, 490), window->size());
    EXPECT_EQ("GCVAVMainDialog", window->objectName().toStdString());
    QTabWidget* tabs = window->GetTabs();
    ASSERT_EQ(3, tabs->count());
    EXPECT_EQ("Users", tabs->tabText(0).toStdString());
    EXPECT_EQ("Groups", tabs->tabText(1).toStdString());
    EXPECT_EQ("Monitor", tabs->tabText(2).toStdString());
    // The window opens on Groups, the middle tab, not on the first one.
    EXPECT_EQ(1, tabs->currentIndex());
    EXPECT_NE(nullptr, window->findChild<QWidget*>("mGroupWidget"));
    EXPECT_NE(nullptr, window->findChild<QWidget*>("mUserWidget"));
    EXPECT_NE(nullptr, window->findChild<QWidget*>("mMonitorWidget"));
    // The stand-in answers with no host.
    EXPECT_EQ("Service running at  [], port 0", window->GetStatusLabel()->text().toStdString());

    // The window's own menu bar; Window ends with a separator and Quit.
    ASSERT_EQ(window->menuBar(), window->findChild<QMenuBar*>());
    QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(2, menus.size());
    EXPECT_EQ("&Window", menus[0]->text().toStdString());
    EXPECT_EQ("&Help", menus[1]->text().toStdString());
    QList<QAction*> items = menus[0]->menu()->actions();
    ASSERT_EQ(4, items.size());
    EXPECT_EQ("Bring All to Front", items[0]->text().toStdString());
    EXPECT_EQ("Preferences...", items[1]->text().toStdString());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ("Quit", items[3]->text().toStdString());
    // The shortcut is the platform's standard one for quitting, not a fixed key.
    EXPECT_EQ(QKeySequence(QKeySequence::Quit), items[3]->shortcut());
    EXPECT_EQ(QAction::QuitRole, items[3]->menuRole());
    EXPECT_NE(nullptr, FindAction(window->menuBar(), "About Quarlex Corvane"));
    EXPECT_NE(nullptr, FindAction(window->menuBar(), "License Agreement (PDF)"));
}

TEST_F(GCVAVMainDialogTest, FailedHostInfoSaysNotRunning)
{
    // The fault is set before Create because the window asks for the host while it is being built.
    mServer.GetScript().mFaults = {"GetSyncServerHostInfo"};
    GCVAVMainDialog::Create();
    EXPECT_EQ("Service not running", GCVAVMainDialog::Get()->GetStatusLabel()->text().toStdString());
    // The failure shows in the status label alone; no message box may appear at start-up.
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVAVMainDialogTest, EscapeDoesNothing)
{
    GCVAVMainDialog::Create();
    GCVAVMainDialog* window = GCVAVMainDialog::Get();
    window->show();
    // In an ordinary QDialog Escape rejects and hides the window, which must not happen to the
    // main one.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(GCVAVMainDialogTest, PreferencesTwiceIsOneDialog)
{
    GCVAVMainDialog::Create();
    GCVAVMainDialog* window = GCVAVMainDialog::Get();
    QAction* preferences = FindAction(window->menuBar(), "Preferences...");
    ASSERT_NE(nullptr, preferences);
    preferences->trigger();
    GCVAVPreferencesDialog* first = window->GetPreferencesDialog();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->isVisible());
    // Rejecting hides the dialog but keeps it, so the second trigger has to show the same object
    // again. Comparing the pointers and counting the children proves both.
    first->reject();
    preferences->trigger();
    EXPECT_EQ(first, window->GetPreferencesDialog());
    EXPECT_EQ(1u, window->findChildren<GCVAVPreferencesDialog*>().size());
    EXPECT_TRUE(first->isVisible());
    first->reject();
}

TEST_F(GCVAVMainDialogTest, LicenceOfTheLanguageIsOpened)
{
    UrlRecorder recorder;
    // From here on a file URL goes to the recorder instead of a desktop program. The handler is
    // removed again before the recorder goes out of scope.
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    Tools()->GetLanguageTool()->SetLanguage("deDE");
    GCVAVMainDialog::Create();
    QAction* licence = FindAction(GCVAVMainDialog::Get()->menuBar(), "License Agreement (PDF)");
    ASSERT_NE(nullptr, licence);
    licence->trigger();
    // The language occurs twice, as the folder and inside the file name: Help/deDE/PDF/License
    // (deDE).pdf.
    const QString path =
        PathToQString(GFileSystem::GetResourcesFolder()) + "/Help/deDE/PDF/License (deDE).pdf";
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(1, recorder.mOpened.size());
    // Compared as a URL because the file name has a space and brackets, which a comparison of
    // plain strings could show in a different form.
    EXPECT_EQ(QUrl::fromLocalFile(path), recorder.mOpened[0]);
    EXPECT_EQ("file", recorder.mOpened[0].scheme().toStdString());
}

#include "GCVAVMainDialogTest.moc"
