/*
 * Rejects disk images with an exception before anything is started and hands other paths to
 * PLinuxLaunchSupport::Open.
 */
#include "foundation/platform/linux/PLinuxLaunchSupportDefaultDelegate.h"

#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxLaunchSupport.h"

void PLinuxLaunchSupportDefaultDelegate::Launch(const GPathName& path)
{
    // Exact comparison: an upper-case extension is an ordinary file.
    if (path.GetExtension() == GString("dmg"))
        throw GCustomException(GMessageID::kUnknownLaunchError, "Disk images cannot be attached on Linux");
    // Open returns without an error when nothing exists at the path, so Launch does too.
    PLinuxLaunchSupport::Open(path);
}
