#pragma once

class GPathName;

// What GLaunchSupport::Launch does with a path.
class PLinuxLaunchSupportDelegate
{
public:
    virtual ~PLinuxLaunchSupportDelegate();
    virtual void Launch(const GPathName& path) = 0;
};
