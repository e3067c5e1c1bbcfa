/*
 * RunAdministrationApplication drives the whole program: command line, search for a running copy,
 * start of the layers, splash screen, server detection, main window and event loop. Each started
 * layer is followed by a ShutdownStep; as C++ destroys locals in reverse order, the layers stop in
 * the opposite order on every way out, early returns included. GCVAApplication sets up the
 * frameworks, the application's identity and the idle timer, and takes them down again in its
 * destructor.
 */
#include "admin/app/GCVAApplication.h"

#include "admin/about/AboutLayer.h"
#include "admin/app/GCVAResources.h"
#include "admin/branding/GCVABranding.h"
#include "admin/branding/GCVASupportInfo.h"
#include "admin/connection/GCVATClient.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/ServerSupportInfo.h"
#include "admin/views/GCVAVMainDialog.h"

#include "qtui/about/GabResources.h"
#include "qtui/core/GQUIFramework.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GUserMessage.h"
#include "foundation/files/GCommandArgs.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/startup/GLaunchSupport.h"
#include "foundation/system/GDebugOptions.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/system/GflSupportInfo.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
// The compiled-in pictures are registered when the program is loaded, and
// unregistered when it ends.
struct ResourcesAtLoad
{
    ResourcesAtLoad() { GCVAInitResources(); }
    ~ResourcesAtLoad() { GCVACleanupResources(); }
} gResourcesAtLoad;

// Runs its step when it goes, swallowing what the step throws.
class ShutdownStep
{
public:
    explicit ShutdownStep(std::function<void()> step) : mStep(std::move(step)) {}
    ~ShutdownStep()
    {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program and skip the remaining steps.
        try
        {
            mStep();
        }
        catch (...)
        {
        }
    }
    // A copy would run the same step twice.
    ShutdownStep(const ShutdownStep&) = delete;
    ShutdownStep& operator=(const ShutdownStep&) = delete;

private:
    std::function<void()> mStep;
};

// Closing the main window ends the program: no dock brings it back.
class QuitWhenClosed : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The quit is queued, so it runs after this event has been dealt with; the base class
        // returns false, so the window still receives its close event.
        if (event->type() == QEvent::Close && watched == GCVAVMainDialog::Get())
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

BasicFrameworkIdleGenerator::~BasicFrameworkIdleGenerator()
{
    stop();
}

void BasicFrameworkIdleGenerator::timerEvent(QTimerEvent*)
{
    // Ticks that find mTicks at 0, 1, 2 and 3 send only the fast signal; the fifth finds 4, resets
    // the count and sends the slow one first. At 200 ms a tick that is one slow signal a second.
    // The base class is not called, so timeout() is not emitted.
    if (mTicks++ >= kTicksPerSlowIdle - 1)
    {
        mTicks = 0;
        GBasicFramework::SendIdleSignal();
    }
    GBasicFramework::SendFastIdleSignal();
}

GCVAApplication::GCVAApplication(int& argc, char** argv)
    : GQUINativeLookingApplication<GCVASingleApplication>(argc, argv)
{
    // Linux has no dock to bring the window back; main ends the program
    // when the main window closes.
    setQuitOnLastWindowClosed(false);
    GLaunchSupport::Initialize();
    GQUIFramework::Initialize();
    GabInitResources();
    GCVAInitResources();
    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
        GBuffer("com.velmora.QuarlexCorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString()));
    GString product;
    GflApplicationInfo::GetInstance()->GetProductName(product);
    // Needs the application info set above: the product's name becomes part of the settings path.
    GFileSystem::SetSpecialFolder(
        GSpecialFolder::kApplicationSettings,
        GPathName(GFileSystem::GetSpecialFolder(GSpecialFolder::kMakerUserPreferences), GPathName(product)));
    auto* generator = new BasicFrameworkIdleGenerator();
    generator->setInterval(BasicFrameworkIdleGenerator::kIntervalMs);
    generator->setSingleShot(false);
    generator->start();
    delete mIdleGenerator;
    mIdleGenerator = generator;
}

GCVAApplication::~GCVAApplication()
{
    // Widgets need a living QApplication, so the window goes here, before the base class
    // destructor runs.
    GCVAVMainDialog::Destroy();
    GflApplicationInfo::SetInstance(nullptr);
    GUserMessage::SetInstance(nullptr);
    GCVACleanupResources();
    GabCleanupResources();
    GQUIFramework::Terminate();
    GLaunchSupport::Terminate();
    // The timer was made without a parent, so nothing else deletes it.
    delete mIdleGenerator;
    mIdleGenerator = nullptr;
}

void QtMessageToDump(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Lower means graver: 0 for fatal, 1 for critical, 3 for warnings, 4 for debug and info.
    int level = 0;
    const char* prefix = nullptr;
    switch (type)
    {
    case QtDebugMsg:
        level = 4;
        prefix = "..... Qt debug message: ";
        break;
    case QtWarningMsg:
        level = 3;
        prefix = "..... Qt warning message: ";
        break;
    case QtCriticalMsg:
        level = 1;
        prefix = "..... Qt critical message: ";
        break;
    case QtFatalMsg:
        level = 0;
        prefix = "..... Qt fatal message: ";
        break;
    case QtInfoMsg:
        level = 4;
        prefix = "..... Qt info message: ";
        break;
    default:
        return;
    }
    {
        // Held from the level to the line end, so that messages from several threads neither mix
        // nor take each other's level.
        std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
        GDump::gDump.SetMessageLevel(level);
        GDump::gDump << prefix;
        GDump::gDump << text.toUtf8().constData();
        GDump::gDump << std::endl;
    }
    // std::endl has flushed the line by now, so the message is out before the abort.
    if (type == QtFatalMsg)
        std::abort();
}

bool IsCommandLineOption(const GString& argument)
{
    return argument == GString("-h") || GDump::IsDebugOption(argument);
}

void OnApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        if (GCVAVMainDialog* window = GCVAVMainDialog::Get())
            window->show();
}

int ProcessCommandLine(const GTable<GString>& arguments, std::ostream& out)
{
    bool flag = true;
    // The header has no step: ProcessDebugOption has to move index past what it took, and a
    // refused part is skipped below, without which the loop would not end. With "prog", "x", "-h"
    // and "x" refused, "x" is reported, index becomes 2, and "-h" prints the usage and returns 0.
    for (int32_t index = 1; index < arguments.GetCount();)
    {
        if (arguments[index] == GString("-h"))
        {
            out << "Usage: -h\n"
                << "        Help - print this information.\n"
                << GDump::GetDebugOptionsUsage(GString("       "));
            out.flush();
            return 0;
        }
        if (!GDump::ProcessDebugOption(arguments, IsCommandLineOption, index, flag))
        {
            out << "An invalid part has been ignored: " << arguments[index] << "\n";
            ++index;
        }
    }
    out.flush();
    return -1;
}

int RunAdministrationApplication(int argc, char** argv)
{
    GBasicFramework foundation;
    {
        // Handled before the application object exists, so "-h" needs no display.
        GCommandArgs commandArgs(argc, argv);
        GTable<GString> arguments = commandArgs.GetArguments();
        const int exitCode = ProcessCommandLine(arguments, std::cout);
        if (exitCode >= 0)
            return exitCode;
    }
    // Has to come before the application object, whose constructor already loads Qt's platform
    // plugin.
    QCoreApplication::addLibraryPath(PathToQString(GFileSystem::GetApplicationPath().GetParent()));

    auto application = std::make_unique<GCVAApplication>(argc, argv);
    if (application->isRunning())
    {
        // The text must equal kActivationText to raise the other window. The wait is at most 10
        // ms, and this copy ends with 0 whether or not the message got through.
        application->sendMessage(QStringLiteral("start me up"), 10);
        return 0;
    }
    qInstallMessageHandler(QtMessageToDump);
    // Declared before the other steps and so run after them: window, support info, About layer and
    // tools all go while the application object still lives.
    ShutdownStep dropApplication([&application] { application.reset(); });

    // The network kit lies beside the program.
    GCVATMainTool::Startup(GPathName());
    ShutdownStep stopTools([] { GCVATMainTool::Shutdown(); });
    AboutLayer::Initialize();
    // Registered whatever Initialize returned, since it may have started the foundation before
    // failing.
    ShutdownStep stopAbout([] { AboutLayer::Terminate(); });
    // Comes before the splash screen, which would otherwise get the library's default branding.
    AboutLayer::SetBranding(std::make_unique<GCVABranding>());
    GflSupportInfo::SetInstance(new GCVASupportInfo(AskServerSupportInfo));
    ShutdownStep dropSupportInfo([] { GflSupportInfo::SetInstance(nullptr); });

    AboutLayer::ShowSplashScreen();
    // Runs behind the splash screen; on failure that is still shown for its full second, and the
    // program ends with 1 without a main window.
    if (!GCVATMainTool::Get()->GetClient()->DetectServer())
    {
        AboutLayer::HideSplashScreen();
        return 1;
    }
    GCVAVMainDialog::Create();
    ShutdownStep dropWindow([] { GCVAVMainDialog::Destroy(); });
    QObject::connect(application.get(), &QGuiApplication::applicationStateChanged, OnApplicationStateChanged);
    application->setActivationWindow(GCVAVMainDialog::Get(), true);
    // Declared after dropWindow, so the filter object goes before the window does.
    QuitWhenClosed quitWhenClosed;
    GCVAVMainDialog::Get()->installEventFilter(&quitWhenClosed);
    GCVAVMainDialog::Get()->show();
    GCVAVMainDialog::Get()->raise();
    AboutLayer::HideSplashScreen();
    const int result = QApplication::exec();
    GCVAVMainDialog::Get()->removeEventFilter(&quitWhenClosed);
    return result;
}
