#pragma once

// The application's one entry into the About library: the About tool, the
// branding, the splash screen and the notice that the About box was shown.
// GUI thread only. Operations that need the About tool throw
// std::runtime_error "About layer is not initialized." when there is none.

#include "foundation/core/GObserverT.h"
#include "qtui/about/GabModalHooks.h"

#include <memory>

class GabBranding;
class GabSplashScreen;
class GabtAboutTool;
class QWidget;

namespace AboutLayer
{
// Starts the foundation, makes the About tool over the product's data
// folder and registers the About texts. False when a step fails.
bool Initialize();
// Deletes the splash screen and the tool, and stops the foundation when
// Initialize started it. The branding stays.
void Terminate();

void SetAboutTool(std::unique_ptr<GabtAboutTool> tool);
void SetBranding(std::unique_ptr<GabBranding> branding);
std::unique_ptr<GabBranding>* GetBranding();

// Shows the splash screen application-modal; it may close a second later.
void ShowSplashScreen();
// Waits until the splash screen may close, then takes it down; nothing
// when none is shown.
void HideSplashScreen();
// Shows the splash screen for its second, once per run.
void ShowSplashScreenOnce();
// The splash screen shown, or null.
GabSplashScreen* GetSplashScreen();

// Runs the About dialog on the tab (0 About, 2 Support info); changed, when
// given, learns whether its action changed something.
void ShowAboutDialog(QWidget* parent, int tab, bool* changed = nullptr);

void AttachObserver(GObserverT<>* observer);
void DetachObserver(GObserverT<>* observer);
bool IsObserverAttached(GObserverT<>* observer);
void NotifyObservers();
bool WasAboutShown();

void AddChangeListener(void (*listener)());
void RemoveChangeListener(void (*listener)());

void SetBeforeModalHook(GabModalHook hook);
void SetAfterModalHook(GabModalHook hook);
} // namespace AboutLayer
