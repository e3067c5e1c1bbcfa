#pragma once

#include <QWidget>

#include "foundation/files/GPathName.h"

// The Qt helper layer's process-wide start and stop, and the switches and
// callbacks through which a host program tells the layer how to parent and
// announce its windows. GUI thread only; nothing here is locked.
class GQUIFramework
{
public:
    using WindowCallback = void (*)(WId window);
    using WindowEventCallback = void (*)(WId window, int code);
    using HostWindowHook = void (*)();

    // Codes of the window-event callback.
    enum WindowEvent : int
    {
        kWindowActivated = 0,
        kWindowFocusLost = 1,
        kWindowShown = 2,
        kWindowHidden = 3,
    };

    // Counted start and stop: only the first start and the last stop work.
    static void Initialize();
    static void Terminate();
    // The number of starts not yet matched by a stop.
    static int GetStartCount();

    static void SetModalBeginCallback(WindowCallback callback);
    static void SetModalEndCallback(WindowCallback callback);
    static void SetModelessOpenCallback(WindowCallback callback);
    static void SetModelessCloseCallback(WindowCallback callback);
    static void SetWindowEventCallback(WindowEventCallback callback);
    // Calls a hook at once and makes a new host-window wrapper, the fallback
    // parent of dialogs; null deletes the wrapper.
    static void SetHostWindowHook(HostWindowHook hook);
    static void SetDialogParentMode(int mode);
    // Read by the first Initialize only.
    static void SetNativeLook(bool on);
    static void SetToolWindows(bool on);
    static bool UsesToolWindows();
    static void SetCustomTitleBar(bool on);
    static bool UsesCustomTitleBar();
    // Read by the first Initialize only.
    static void SetLibraryFolder(const GPathName& folder);
    static void SetGeometrySettingsPath(const GPathName& path);

    static void NotifyModalBegin(WId window);
    static void NotifyModalEnd(WId window);
    static void NotifyModelessOpen(WId window);
    static void NotifyModelessClose(WId window);
    static void NotifyWindowEvent(WId window, int code);

    // The active window (in dialog-parent mode 1), else the host-window
    // wrapper; null when there is neither.
    static QWidget* GetDialogParent();

    // Hands the library folder (or the program's folder) to Qt.
    static void AddLibraryPath();
};

// The window-geometry file: the explicit path when one was set, else the
// application's settings folder (special folder 36) joined with
// "UIGeometrySettingsQt5.ini", computed on every call. Empty when that folder
// is not registered: a relative name would land in the working folder.
GPathName GetUIGeometrySettingsPath();
