#pragma once

#include "foundation/platform/linux/PLinuxLaunchSupportDelegate.h"

// Opens the item with its default application. Disk images (extension
// "dmg") cannot be attached on this platform: that is an error.
class PLinuxLaunchSupportDefaultDelegate : public PLinuxLaunchSupportDelegate
{
public:
    void Launch(const GPathName& path) override;
};
