/*
 * Holds a host program's choices in file-level variables and gives them back to the rest of the
 * layer. Most setters just overwrite a variable, so the latest call wins, and the notify functions
 * pass a window on to the stored callback or do nothing when none is set. Setting the host window
 * hook does more: it also replaces the wrapper widget that dialogs fall back to as their parent.
 * The dialog parent and the geometry settings path are worked out anew on each request, from these
 * variables and the current state of the program.
 */
#include "qtui/core/GQUIFramework.h"

#include "qtui/core/GQUIFrameworkState.h"
#include "qtui/core/GQUIWidgetWrapper.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <QApplication>
#include <QPointer>

#include <memory>

// The switches, callbacks and paths a host program sets; the start and stop
// of the layer are in GQUIFramework.cpp.

namespace
{
GQUIFramework::WindowCallback gModalBegin = nullptr;
GQUIFramework::WindowCallback gModalEnd = nullptr;
GQUIFramework::WindowCallback gModelessOpen = nullptr;
GQUIFramework::WindowCallback gModelessClose = nullptr;
GQUIFramework::WindowEventCallback gWindowEvent = nullptr;
GQUIFramework::HostWindowHook gHostWindowHook = nullptr;
// The wrapper deletes itself when its child goes: the pointer must follow.
QPointer<GQUIWidgetWrapper> gHostWindowWrapper;
// Only the value 1 makes GetDialogParent look for the active window; other values lead straight to
// the host wrapper.
int gDialogParentMode = 1;
bool gNativeLook = true;
bool gToolWindows = true;
bool gCustomTitleBar = false;
// GetLibraryFolder hands out this raw pointer, so one obtained earlier is dead after the next
// SetLibraryFolder or DeleteLibraryFolder.
std::unique_ptr<GPathName> gLibraryFolder;
GPathName gGeometrySettingsPath;

constexpr const char* kGeometryFileName = "UIGeometrySettingsQt5.ini";

void Call(GQUIFramework::WindowCallback callback, WId window)
{
    if (callback != nullptr)
        callback(window);
}
} // namespace

void GQUIFramework::SetModalBeginCallback(WindowCallback callback)
{
    gModalBegin = callback;
}

void GQUIFramework::SetModalEndCallback(WindowCallback callback)
{
    gModalEnd = callback;
}

void GQUIFramework::SetModelessOpenCallback(WindowCallback callback)
{
    gModelessOpen = callback;
}

void GQUIFramework::SetModelessCloseCallback(WindowCallback callback)
{
    gModelessClose = callback;
}

void GQUIFramework::SetWindowEventCallback(WindowEventCallback callback)
{
    gWindowEvent = callback;
}

void GQUIFramework::SetHostWindowHook(HostWindowHook hook)
{
    gHostWindowHook = hook;
    // The former wrapper goes even when the new hook is null, so passing null takes back both the
    // hook and the fallback parent.
    GQUIFrameworkState::DeleteHostWindowWrapper();
    if (hook == nullptr)
        return;
    hook();
    // A QWidget can't be created before the QApplication, so a non-null hook may only be set once
    // that exists.
    gHostWindowWrapper = new GQUIWidgetWrapper;
}

void GQUIFramework::SetDialogParentMode(int mode)
{
    gDialogParentMode = mode;
}

void GQUIFramework::SetNativeLook(bool on)
{
    gNativeLook = on;
}

void GQUIFramework::SetToolWindows(bool on)
{
    gToolWindows = on;
}

bool GQUIFramework::UsesToolWindows()
{
    return gToolWindows;
}

void GQUIFramework::SetCustomTitleBar(bool on)
{
    gCustomTitleBar = on;
}

bool GQUIFramework::UsesCustomTitleBar()
{
    return gCustomTitleBar;
}

void GQUIFramework::SetLibraryFolder(const GPathName& folder)
{
    gLibraryFolder = std::make_unique<GPathName>(folder);
}

void GQUIFramework::SetGeometrySettingsPath(const GPathName& path)
{
    gGeometrySettingsPath = path;
}

void GQUIFramework::NotifyModalBegin(WId window)
{
    Call(gModalBegin, window);
}

void GQUIFramework::NotifyModalEnd(WId window)
{
    Call(gModalEnd, window);
}

void GQUIFramework::NotifyModelessOpen(WId window)
{
    Call(gModelessOpen, window);
}

void GQUIFramework::NotifyModelessClose(WId window)
{
    Call(gModelessClose, window);
}

void GQUIFramework::NotifyWindowEvent(WId window, int code)
{
    if (gWindowEvent != nullptr)
        gWindowEvent(window, code);
}

QWidget* GQUIFramework::GetDialogParent()
{
    // In mode 1 without an active window the wrapper is the answer too. It is null when no hook
    // was set or the wrapper has deleted itself, and the dialog then has no parent.
    if (gDialogParentMode == 1)
    {
        if (QWidget* active = QApplication::activeWindow())
            return active;
    }
    return gHostWindowWrapper.data();
}

GPathName GetUIGeometrySettingsPath()
{
    // A path set by the host wins over the default file in the application settings folder. An
    // empty result means there is no usable place, and callers have to expect it.
    GPathName path = gGeometrySettingsPath;
    if (path.IsEmpty())
    {
        const GPathName folder = GFileSystem::GetSpecialFolder(GSpecialFolder::kApplicationSettings);
        if (!folder.IsEmpty())
            path = GPathName(folder, GPathName(kGeometryFileName));
    }
    // A relative path would put the file wherever the program was started.
    if (path.IsEmpty() || !path.IsAbsolute())
        return GPathName();
    return path;
}

bool GQUIFrameworkState::UsesNativeLook()
{
    return gNativeLook;
}

const GPathName* GQUIFrameworkState::GetLibraryFolder()
{
    return gLibraryFolder.get();
}

void GQUIFrameworkState::ClearWindowCallbacks()
{
    gModalBegin = nullptr;
    gModalEnd = nullptr;
    gModelessOpen = nullptr;
    gModelessClose = nullptr;
}

void GQUIFrameworkState::DeleteHostWindowWrapper()
{
    // The guarded pointer reads null once the wrapper has deleted itself, and deleting null does
    // nothing, so repeated calls are harmless. Child widgets still in the wrapper are deleted with
    // it.
    delete gHostWindowWrapper.data();
    gHostWindowWrapper = nullptr;
}

void GQUIFrameworkState::DeleteLibraryFolder()
{
    gLibraryFolder.reset();
}
