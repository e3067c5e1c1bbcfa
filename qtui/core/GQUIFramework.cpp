/*
 * Brings the Qt helper layer up on the first start and down on the last stop. The start runs the
 * foundation, finds or creates the application object, then adds filters, look, help, texts and
 * the message handler. File-level flags record what this layer itself started or holds, and
 * Terminate undoes only that, so a foundation or application owned by others survives. A failed
 * foundation start does not end Initialize; the steps that test its flag are skipped.
 */
#include "qtui/core/GQUIFramework.h"

#include "qtui/core/GBQCSharedObject.h"
#include "qtui/core/GBQLayoutDebugger.h"
#include "qtui/core/GQEventsSenderHelper.h"
#include "qtui/core/GQUIBuiltInStrings.h"
#include "qtui/core/GQUIFrameworkState.h"
#include "qtui/core/GQUINativeLookingApplication.h"
#include "qtui/core/ScreenChangeFixer.h"
#include "qtui/help/GQUIHelpHandler.h"
#include "qtui/messages/GQUIUserMessage.h"
#include "qtui/text/QtPathConversions.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/core/GFoundationSignals.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/system/GDumpStream.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QScreen>

#include <memory>

namespace
{
int gStartCount = 0;
// Whether this layer's start started the foundation: a start that failed
// must not be matched by a stop, which would stop someone else's foundation.
bool gFoundationStarted = false;
// Whether the layer holds a reference on a shared application object.
bool gHoldsSharedApplication = false;
// Filled only when the layer creates the application itself; with an application made by others it
// stays null.
std::unique_ptr<GQEventsSenderHelper> gEventsSender;
std::unique_ptr<GBQLayoutDebugger> gLayoutDebugger;
std::unique_ptr<ScreenChangeFixer> gScreenChangeFixer;

const char* const kStyleSheet =
    "QRadioButton { spacing:5px;} QRadioButton::indicator { bottom:1px; width: 15px; height: 24px; } "
    "QCheckBox { height: 20px; spacing:5px;}QCheckBox::indicator{ bottom:1px; width:15px; height: 20px; }"
    "QToolButton::menu-indicator { right:200 } QSpinBox, QDoubleSpinBox { height:17px; padding-right: 4px; } "
    "QSlider { padding-top: 10px; } ";

// A plug-in's host has no Qt application: the layer makes one. Qt keeps
// references to the argument count and vector for the application's life.
int gHostArgc = 1;
char gHostProgramName[] = "";
// Ends in a null pointer, as an argument vector does; gHostArgc does not count it.
char* gHostArgv[] = {gHostProgramName, nullptr};

// The attributes and the library path come before the constructor, because Qt reads them while the
// application is being built, for instance to find its platform plug-in. The references given are
// the count the new object starts with.
void CreateHostApplication(unsigned references)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QCoreApplication::setAttribute(Qt::AA_PluginApplication);
    GQUIFramework::AddLibraryPath();
    QApplication* application = new GQUINativeLookingApplication<QApplication>(gHostArgc, gHostArgv);
    gHoldsSharedApplication = true;
    GBQCSharedObject::AddRef(application, references);
    gEventsSender = std::make_unique<GQEventsSenderHelper>();
}

// The application the layer works with, made or taken here.
QCoreApplication* FindApplication()
{
    // An existing QApplication without a count is used but not counted: its maker decides when it
    // ends, and gHoldsSharedApplication stays false so that Terminate leaves it alone. A plain
    // core application without a count is returned as it is, and Initialize then skips the widget
    // steps.
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
    {
        CreateHostApplication(1);
    }
    else if (qobject_cast<QApplication*>(application) != nullptr)
    {
        if (GBQCSharedObject::IsShared(application))
        {
            gHoldsSharedApplication = true;
            GBQCSharedObject::AddRef(application, 1);
        }
    }
    else if (GBQCSharedObject::IsShared(application))
    {
        // Another module shares a core application: widgets need a
        // QApplication, which takes over its references.
        const int references = GBQCSharedObject::GetRefCount(application);
        // Qt allows one application object at a time, so the old one goes first, and its count was
        // read before that. If other modules held 2 references, the new object starts with 3, this
        // layer's included.
        delete application;
        CreateHostApplication(static_cast<unsigned>(references) + 1);
    }
    return QCoreApplication::instance();
}

bool ShowsLayoutGuides()
{
    // The flag is tested first, so preferences are not read when the foundation did not start.
    return gFoundationStarted &&
           GPreferences::GetBool(GBuffer("General"), GBuffer("ShowQtLayoutDebugGuides"));
}

void ApplyNativeLook()
{
    // Lists keep their selection colour when their window is inactive.
    QPalette palette = QApplication::palette();
    // Copies the active colours into the inactive group; the palette is then set for QListWidget
    // alone.
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     QBrush(palette.color(QPalette::Active, QPalette::Highlight)));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     QBrush(palette.color(QPalette::Active, QPalette::HighlightedText)));
    QApplication::setPalette(palette, "QListWidget");

    // Becomes the default for QLocale objects made later: English, with 1234 written as "1234" and
    // not "1,234".
    QLocale locale(QLocale::English, QLocale::AnyTerritory);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);

    qApp->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

void StartScreenChangeFixer(QApplication* application)
{
    gScreenChangeFixer = std::make_unique<ScreenChangeFixer>();
    ScreenChangeFixer* fixer = gScreenChangeFixer.get();
    // With the fixer as receiver, Qt drops these connections when the fixer is destroyed.
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, fixer,
                     &ScreenChangeFixer::RefreshTopLevelWindows);
    QObject::connect(application, &QGuiApplication::screenAdded, fixer,
                     &ScreenChangeFixer::RefreshTopLevelWindows);
    QObject::connect(application, &QGuiApplication::screenRemoved, fixer,
                     &ScreenChangeFixer::RefreshTopLevelWindows);
    application->installEventFilter(fixer);
}

// An exception is logged and treated like a false result, so the layer goes on without the
// foundation.
void StartFoundation()
{
    try
    {
        gFoundationStarted = GBasicFramework::Initialize();
    }
    catch (...)
    {
        gFoundationStarted = false;
        GDump::LogCurrentException("GQUIFramework::Initialize");
    }
}

// The application may already be gone, deleted by the release in Terminate; then there is nothing
// to detach from, and the filter is just destroyed.
template <class Filter> void RemoveFilter(std::unique_ptr<Filter>& filter)
{
    if (QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        application->removeEventFilter(filter.get());
    filter.reset();
}
} // namespace

void GQUIFramework::Initialize()
{
    // The test sees the count before the increment: the first start sees 0 and goes on, the second
    // sees 1 and returns.
    if (gStartCount++ != 0)
        return;
    // Comes first because the guides' preference and the registration of the texts depend on its
    // result.
    StartFoundation();
    QApplication* application = qobject_cast<QApplication*>(FindApplication());
    if (application != nullptr)
    {
        if (ShowsLayoutGuides())
        {
            gLayoutDebugger = std::make_unique<GBQLayoutDebugger>();
            application->installEventFilter(gLayoutDebugger.get());
        }
        if (GQUIFrameworkState::UsesNativeLook())
            ApplyNativeLook();
        StartScreenChangeFixer(application);
    }
    CreateHelpHandler();
    if (gFoundationStarted)
        GQUIBuiltInStrings::Register();
    // A handler that the program installed itself stays.
    if (GUserMessage::UsesDefaultHandler())
        GUserMessage::SetInstance(new GQUIUserMessage);
}

void GQUIFramework::Terminate()
{
    // A stop without a start changes nothing, so the next Initialize still counts as the first.
    if (gStartCount <= 0)
    {
        gStartCount = 0;
        return;
    }
    if (--gStartCount != 0)
        return;
    DestroyHelpHandler();
    GQUIFrameworkState::ClearWindowCallbacks();
    GQUIFrameworkState::DeleteHostWindowWrapper();
    // The signal is given up while the foundation still runs; the sender itself is destroyed after
    // the foundation has stopped.
    if (gEventsSender)
        gEventsSender->StopListening(GFoundationSignals::kIdleTick);
    GQUIFrameworkState::DeleteLibraryFolder();
    if (gFoundationStarted)
    {
        // Cleared so that a later start and stop begin anew and do not stop a foundation this
        // layer no longer holds.
        gFoundationStarted = false;
        GBasicFramework::Terminate();
    }
    gEventsSender.reset();
    if (gHoldsSharedApplication)
    {
        gHoldsSharedApplication = false;
        // If this layer held the last reference, count 1 less 1, the application is deleted here;
        // otherwise it lives on for the other modules, and the filters below must be taken off it.
        GBQCSharedObject::Release(QCoreApplication::instance(), 1);
    }
    RemoveFilter(gLayoutDebugger);
    RemoveFilter(gScreenChangeFixer);
}

int GQUIFramework::GetStartCount()
{
    return gStartCount;
}

void GQUIFramework::AddLibraryPath()
{
    const GPathName* given = GQUIFrameworkState::GetLibraryFolder();
    // A folder that was set but is empty counts as not set.
    const GPathName folder =
        given != nullptr && !given->IsEmpty() ? *given : GFileSystem::GetApplicationPath().GetParent();
    QCoreApplication::addLibraryPath(GPathNameToQString(folder));
}
