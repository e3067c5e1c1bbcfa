/*
 * Builds the main window and keeps the one instance that Create makes and Destroy deletes. The
 * constructor lays out the tabs, then the menus, then the status bar, and restores the saved
 * window state last; the destructor saves it again. Menu actions lead to small methods that show a
 * dialog or open a document or web page. The status text is the answer to a single server call
 * made during construction.
 */
#include "GCVAVMainDialog.h"

#include "GCVAVMainGroupWidget.h"
#include "GCVAVMainMonitorWidget.h"
#include "GCVAVMainUserWidget.h"
#include "GCVAVPreferencesDialog.h"

#include "admin/about/AboutLayer.h"
#include "admin/connection/GssSoapCalls.h"
#include "admin/tools/GCVATLanguageTool.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/ToolCalls.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"
#include "qtui/windows/GQUIWidgetStates.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/startup/GLaunchSupport.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/system/GflWebLinks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>

namespace
{
// Assigned only after the constructor has returned, so on the first Create the tab widgets cannot
// reach the window through Get while they are being built. During Destroy it still points to the
// window being deleted.
GCVAVMainDialog* gMainDialog = nullptr;

// The context is named here because the class declares no Q_OBJECT, so an inherited tr() would
// look the texts up under the Qt base class.
QString Tr(const char* text)
{
    return QCoreApplication::translate("GCVAVMainDialog", text);
}

// A tab holding one widget of the given kind, which fills it; the tab's
// text is set with the others.
template <class TWidget>
TWidget* AddTab(QTabWidget* tabs, const char* tabName, const char* layoutName, const char* widgetName)
{
    auto* tab = new QWidget();
    tab->setObjectName(tabName);
    auto* layout = new QGridLayout(tab);
    layout->setObjectName(layoutName);
    auto* widget = new TWidget(tab);
    widget->setObjectName(widgetName);
    layout->addWidget(widget, 0, 0, 1, 1);
    // The tab page was made without a parent; addTab hands it to the tab widget, which then
    // deletes it with the window.
    tabs->addTab(tab, QString());
    return widget;
}

// One style for every status bar; it lives until the program ends.
StatusBarStyle* SharedStatusBarStyle()
{
    // QWidget::setStyle takes no ownership, so deleting the window leaves this style alive for the
    // next one.
    static StatusBarStyle* style = new StatusBarStyle();
    return style;
}
} // namespace

void StatusBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter,
                               element == QStyle::PE_PanelStatusBar ? nullptr : widget);
}

void GCVAVMainDialog::Create()
{
    gMainDialog = new GCVAVMainDialog(nullptr);
}

GCVAVMainDialog* GCVAVMainDialog::Get()
{
    return gMainDialog;
}

void GCVAVMainDialog::Destroy()
{
    // Deleting runs the destructor, which saves the window state, so this has to happen while
    // whatever stores that state still works. Without a window it does nothing.
    delete gMainDialog;
    gMainDialog = nullptr;
}

// BuildForm goes first because the later steps need its status bar. The restore goes last, so that
// the saved state is applied over the default size set in BuildForm.
GCVAVMainDialog::GCVAVMainDialog(QWidget* parent) : QMainWindow(parent)
{
    BuildForm();
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    BuildMenus();
    setMinimumHeight(490);
    statusBar()->setStyle(SharedStatusBarStyle());
    mStatusLabel = new QLabel(this);
    mStatusLabel->setText(AskStatusText());
    mStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mStatusLabel->setCursor(Qt::IBeamCursor);
    mStatusLabel->setContentsMargins(12, 6, 12, 6);
    statusBar()->addWidget(mStatusLabel, 1);
    RestoreMainWindowState(this);
}

GCVAVMainDialog::~GCVAVMainDialog()
{
    // Done in the body, while the child widgets and the QMainWindow part still exist.
    SaveMainWindowState(this);
}

void GCVAVMainDialog::BuildForm()
{
    if (objectName().isEmpty())
        setObjectName("GCVAVMainDialog");
    resize(631, 490);
    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* mainLayout = new QGridLayout(central);
    mainLayout->setObjectName("mMainLayout");
    const QMargins margins = mainLayout->contentsMargins();
    // Only the bottom margin is dropped, so the tabs reach down to the status bar; the other three
    // keep the values of the style.
    mainLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
    mTabs = new QTabWidget(central);
    mTabs->setObjectName("mMainTab");
    mainLayout->addWidget(mTabs, 0, 0, 1, 1);

    // The order of these three calls fixes the tab indexes 0, 1 and 2, which the texts below and
    // the start tab, Groups at index 1, rely on. A tab inserted between them shifts those numbers.
    mUserWidget = AddTab<GCVAVMainUserWidget>(mTabs, "mUserTab", "gridLayout_3", "mUserWidget");
    mGroupWidget = AddTab<GCVAVMainGroupWidget>(mTabs, "mGroupTab", "gridLayout_4", "mGroupWidget");
    mMonitorWidget = AddTab<GCVAVMainMonitorWidget>(mTabs, "mMonitorTab", "gridLayout", "mMonitorWidget");

    setCentralWidget(central);
    auto* bar = new QStatusBar(this);
    bar->setObjectName("statusBar");
    setStatusBar(bar);

    setWindowTitle(Tr("Quarlex Corvane"));
    mTabs->setTabText(0, Tr("Users"));
    mTabs->setTabText(1, Tr("Groups"));
    mTabs->setTabText(2, Tr("Monitor"));
    mTabs->setCurrentIndex(1);
}

void GCVAVMainDialog::BuildMenus()
{
    // Stays empty when there is no application info; the About entry then reads without a product
    // name.
    GString product;
    if (GflApplicationInfo* info = GflApplicationInfo::GetInstance())
        info->GetProductName(product);
    const QString productName = GStringToQString(product);

    // The window's own bar: Linux has no bar shared by the application.
    auto* bar = new QMenuBar(this);
    bar->setNativeMenuBar(false);
    setMenuBar(bar);

    QMenu* window = bar->addMenu(Tr("&Window"));
    connect(window->addAction(Tr("Bring All to Front")), &QAction::triggered, this, [this] { show(); });
    QAction* preferences = window->addAction(Tr("Preferences..."));
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, [this] { ShowPreferences(); });
    window->addSeparator();
    QAction* quit = window->addAction(Tr("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Queued, so that the application quits from the event loop after the menu has finished
    // handling the click, not from inside it.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* help = bar->addMenu(Tr("&Help"));
    help->addSeparator();
    connect(help->addAction(Tr("Velmora Home Page")), &QAction::triggered, this, [this] { OpenHomePage(); });
    help->addSeparator();
    connect(help->addAction(Tr("License Agreement (PDF)")), &QAction::triggered, this,
            [this] { OpenLicenseAgreement(); });
    help->addSeparator();
    connect(help->addAction(Tr("Online Documentation")), &QAction::triggered, this,
            [this] { OpenWebTopic(2); });
    help->addSeparator();
    connect(help->addAction(Tr("Solution Articles")), &QAction::triggered, this, [this] { OpenWebTopic(8); });
    connect(help->addAction(Tr("Get Support")), &QAction::triggered, this, [this] { OpenWebTopic(7); });
    help->addSeparator();
    QAction* about = help->addAction(Tr("About %1").arg(productName));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
}

// Any failed call gives the not running text, whatever the cause. The answer is not refreshed
// later, so the label shows the state at the time the window was built.
QString GCVAVMainDialog::AskStatusText()
{
    GCVAServiceSoap::HostInfo host;
    host.mPort = 0;
    const bool succeeded =
        CallServer([](GCVAServiceSoap::QCManagerProxy& proxy, GCVAServiceSoap::HostInfo& answer)
                   { return proxy.GetSyncServerHostInfo(answer); },
                   host, "Get sync server info");
    if (!succeeded)
        return Tr("Service not running");
    // The three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a percent sign and digit inside the host name could be taken for the next
    // marker.
    return Tr("Service running at %1 [%2], port %3")
        .arg(QString::fromUtf8(host.mHostname.c_str()), QString::fromUtf8(host.mIP.c_str()),
             QString::number(host.mPort));
}

// The dialog is made on first use and then kept. The pointer is not reset when it closes, so the
// dialog must not delete itself on closing. Only a reused dialog is asked to read its values
// again.
void GCVAVMainDialog::ShowPreferences()
{
    if (mPreferences == nullptr)
        mPreferences = new GCVAVPreferencesDialog(this);
    else
        mPreferences->ReadAgainIfNeeded();
    mPreferences->show();
}

void GCVAVMainDialog::OpenHomePage()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage)));
}

void GCVAVMainDialog::OpenLicenseAgreement()
{
    // The language fills both places: with "de" the path becomes "Help/de/PDF/License (de).pdf"
    // below the resources folder. The main tool and its language tool must exist by now.
    const GString code = QStringToGString(GCVATMainTool::Get()->GetLanguageTool()->GetLanguage());
    GString relative("Help/%1/PDF/License (%2).pdf");
    relative.Format(code, code);
    const GPathName path(GFileSystem::GetResourcesFolder(), GPathName(relative));
    QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQString(path)));
}

void GCVAVMainDialog::OpenWebTopic(int topic)
{
    // Finding the address and starting the browser share one handler. A GException from either is
    // written to the dump with its own text, while the user sees a general message; other
    // exceptions pass through.
    try
    {
        GString url;
        GflWebLinks::GetTopicURL(url, topic, GflWebLinks::Parameters());
        GLaunchSupport::OpenURL(url);
    }
    catch (const GException& error)
    {
        GDump::gDump << "Error opening URL " << error.GetMessageText() << std::endl;
        GUserMessage::GetInstance()->Error(QStringToGString(Tr("Error")),
                                           QStringToGString(Tr("Could not open the default browser.")));
    }
}

void GCVAVMainDialog::ShowAbout()
{
    AboutLayer::ShowAboutDialog(this, 0);
}

void GCVAVMainDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape ends here. Key events start out accepted, so returning without the base call also
    // keeps it from moving on to a parent.
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}
