/*
 * Defines the virtual destructor out of line, which anchors the vtable here.
 */
#include "foundation/platform/linux/PLinuxLaunchSupportDelegate.h"

PLinuxLaunchSupportDelegate::~PLinuxLaunchSupportDelegate() = default;
