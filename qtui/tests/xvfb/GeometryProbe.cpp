// A small program for the X server test: it shows one dialog of the helper
// layer as the administration application would, until Escape closes it.

#include "qtui/core/GQUIFramework.h"
#include "qtui/windows/GQUIWindow.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <QApplication>

// Without meta-object data: its geometry is kept under its type name.
class ProbeDialog : public GQUIWindow
{
public:
    ProbeDialog() : GQUIWindow(GString("Geometry Probe"), kModal) { resize(400, 300); }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    GBasicFramework foundation;
    GQUIFramework::Initialize();
    // The application's settings folder, registered as the application does.
    GFileSystem::SetSpecialFolder(
        GSpecialFolder::kApplicationSettings,
        GPathName(GFileSystem::GetSpecialFolder(GSpecialFolder::kMakerUserPreferences),
                  GPathName("Quarlex Corvane")));
    int result = 0;
    {
        ProbeDialog dialog;
        result = dialog.exec();
    }
    GQUIFramework::Terminate();
    return result == QDialog::Rejected ? 0 : 1;
}
