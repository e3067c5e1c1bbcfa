#pragma once

#include <memory>

class GPathName;

// The part of the layer's settings that only its start and stop read or
// reset; not for use outside the layer.
class GQUIFrameworkState
{
public:
    static bool UsesNativeLook();
    // Null when no library folder was given.
    static const GPathName* GetLibraryFolder();
    // Clears the modal and modeless callbacks; the window-event callback and
    // the host hook stay.
    static void ClearWindowCallbacks();
    static void DeleteHostWindowWrapper();
    static void DeleteLibraryFolder();
};
