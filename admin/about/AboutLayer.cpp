/*
 * Keeps the splash screen, the About tool, the branding and the notifier in file-level variables
 * shared by the functions below. A tool must be installed, by Initialize or SetAboutTool, before
 * the splash screen or the dialog is shown: both fetch it through Tool(), which throws when there
 * is none, while Branding() makes a default on demand. Changes in the tool go out as a signal
 * through AnnounceChange; the showing of the dialog goes to the attached observers.
 */
#include "admin/about/AboutLayer.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GSignal.h"
#include "foundation/core/GSubjectT.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/startup/GBasicFramework.h"
#include "qtui/about/GabAboutDialog.h"
#include "qtui/about/GabBranding.h"
#include "qtui/about/GabProductDataFolder.h"
#include "qtui/about/GabSplashScreen.h"
#include "qtui/about/GabtAboutTool.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>
#include <string>

namespace
{
constexpr int kAboutBoxSignal = 401;
constexpr int kSplashMilliseconds = 1000;

// The texts of the About tab.
const GStringTableEntry kAboutStrings[] = {
    {253, "www.velmora.com"},
    {254, "https://www.velmora.com/"},
    {255, "Velmora Software GmbH\nHafenstrasse 12\n20459 Hamburg\nGermany"},
    {256, "T:\nF:"},
    {257, "+49 40 5550 1000\n"},
    {258, "Velmora Software Inc.\n410 Harbor Street\nPortland, OR 97204\nUSA"},
    {259, "+1 503 555 0142\n+1 503 555 0143"},
    {260, "Copyright \xA9 2026 Velmora Software. All rights reserved."},
    {261, "T:\n"},
};

class AboutNotifier : public GSubjectT<>
{
};

// Destroyed at exit in this order: notifier, branding, tool, splash screen.
std::unique_ptr<GabSplashScreen> sSplash;
std::unique_ptr<GabtAboutTool> sTool;
std::unique_ptr<GabBranding> sBranding;
AboutNotifier sNotifier;
// True from a successful GBasicFramework::Initialize until Terminate, so a second Terminate does
// not stop the foundation again.
bool sFoundationStarted = false;
bool sSplashShown = false;
bool sAboutShown = false;

[[noreturn]] void ThrowNotInitialized()
{
    throw std::runtime_error("About layer is not initialized.");
}

GabtAboutTool& Tool()
{
    if (!sTool)
        ThrowNotInitialized();
    return *sTool;
}

// Makes the library's default when the holder is empty, also after SetBranding was given null.
// sBranding keeps the ownership.
GabBranding* Branding()
{
    if (!sBranding)
        sBranding = std::make_unique<GabBranding>();
    return sBranding.get();
}

void AnnounceChange()
{
    GSignal<GEmptyMessage>::GetSignal(kAboutBoxSignal).Send(GEmptyMessage());
}

void RegisterStrings()
{
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kAboutStrings,
                                      static_cast<int>(std::size(kAboutStrings)), false);
}

void InstallTool(std::unique_ptr<GabtAboutTool> tool)
{
    // The assignment deletes the former tool, so AnnounceChange has to be attached to each new
    // one.
    sTool = std::move(tool);
    sTool->AddChangeListener(&AnnounceChange);
    RegisterStrings();
}

// For the end of ShowAboutDialog: the result is already handed over, and a throwing hook must not
// turn it into a failure.
void CallAfterModalHookNoThrow(QWidget* widget)
{
    try
    {
        CallAfterModalHook(widget);
    }
    catch (...)
    {
    }
}
} // namespace

bool AboutLayer::Initialize()
{
    if (!GBasicFramework::Initialize())
        return false;
    // Set before the next step can fail: without a data folder Initialize returns false, yet
    // Terminate still stops the foundation.
    sFoundationStarted = true;
    std::string folder;
    if (!ProductDataFolder(folder))
        return false;
    InstallTool(std::make_unique<GabtAboutTool>(folder));
    return true;
}

void AboutLayer::Terminate()
{
    // The splash screen was built with a pointer to the tool, so it goes first.
    sSplash.reset();
    sTool.reset();
    if (sFoundationStarted)
    {
        sFoundationStarted = false;
        GBasicFramework::Terminate();
    }
}

void AboutLayer::SetAboutTool(std::unique_ptr<GabtAboutTool> tool)
{
    if (!tool)
        ThrowNotInitialized();
    InstallTool(std::move(tool));
}

void AboutLayer::SetBranding(std::unique_ptr<GabBranding> branding)
{
    sBranding = std::move(branding);
}

std::unique_ptr<GabBranding>* AboutLayer::GetBranding()
{
    return &sBranding;
}

void AboutLayer::ShowSplashScreen()
{
    // Both are fetched before the old splash screen is dropped, so a missing tool throws and
    // leaves everything as it was.
    GabBranding* branding = Branding();
    GabtAboutTool& tool = Tool();
    sSplash.reset();
    sSplash = std::make_unique<GabSplashScreen>(&tool, branding);
    sSplash->setWindowModality(Qt::ApplicationModal);
    CallBeforeModalHook(sSplash.get());
    sSplash->show();
    // The callback looks at sSplash again instead of keeping a pointer, because the splash screen
    // may be gone when the second is over.
    QTimer::singleShot(kSplashMilliseconds,
                       []
                       {
                           if (sSplash)
                               sSplash->SetReadyToClose();
                       });
    sSplashShown = true;
    // Lets the splash screen paint before the start goes on.
    QEventLoop loop;
    // The quit is queued because a direct one before exec() would have no effect; the loop handles
    // the events already posted and then ends.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

void AboutLayer::HideSplashScreen()
{
    // Sleeps between events; the timer set by ShowSplashScreen wakes it. User input stays queued
    // for later. sSplash is tested on each round since a handler run here may take the splash
    // screen down.
    while (sSplash && !sSplash->IsReadyToClose())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    if (!sSplash)
        return;
    sSplash->hide();
    CallAfterModalHook(sSplash.get());
    sSplash.reset();
}

void AboutLayer::ShowSplashScreenOnce()
{
    if (sSplashShown)
        return;
    ShowSplashScreen();
    HideSplashScreen();
    sSplashShown = true;
}

GabSplashScreen* AboutLayer::GetSplashScreen()
{
    return sSplash.get();
}

void AboutLayer::ShowAboutDialog(QWidget* parent, int tab, bool* changed)
{
    GabBranding* branding = Branding();
    GabtAboutTool& tool = Tool();
    GabAboutDialog dialog(&tool, branding, parent);
    dialog.SelectTab(tab);
    CallBeforeModalHook(&dialog);
    dialog.exec();
    NotifyObservers();
    if (changed != nullptr)
        *changed = tool.WasChanged();
    CallAfterModalHookNoThrow(&dialog);
}

void AboutLayer::AttachObserver(GObserverT<>* observer)
{
    sNotifier.Attach(observer, 0);
}

void AboutLayer::DetachObserver(GObserverT<>* observer)
{
    sNotifier.Detach(observer);
}

bool AboutLayer::IsObserverAttached(GObserverT<>* observer)
{
    return sNotifier.IsAttached(observer);
}

void AboutLayer::NotifyObservers()
{
    // Set first, so that an observer that asks WasAboutShown during the notice already gets true.
    sAboutShown = true;
    sNotifier.Notify();
}

bool AboutLayer::WasAboutShown()
{
    return sAboutShown;
}

void AboutLayer::AddChangeListener(void (*listener)())
{
    Tool().AddChangeListener(listener);
}

void AboutLayer::RemoveChangeListener(void (*listener)())
{
    Tool().RemoveChangeListener(listener);
}

// The leading :: reaches the global function; the bare name would find this one.
void AboutLayer::SetBeforeModalHook(GabModalHook hook)
{
    ::SetBeforeModalHook(hook);
}

void AboutLayer::SetAfterModalHook(GabModalHook hook)
{
    ::SetAfterModalHook(hook);
}
