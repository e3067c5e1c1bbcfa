// The application's About box and splash screen on a real X server, driven
// by about_driver.py. One scenario per run, named by the first argument:
//   about   the About dialog; prints "picture X Y W H" (the picture label in
//           the dialog) and exits 0 once it is closed;
//   splash  shows the splash screen, prints "splash <window>", waits for a
//           line on standard input without running events, then hides it;
//   error   shows the splash screen, prints "splash <window>", then the
//           error box "Connection error"; exits 0 once it is answered.
#include "admin/about/AboutLayer.h"
#include "admin/app/GCVAResources.h"
#include "admin/branding/GCVABranding.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GUserMessage.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/system/GflApplicationInfo.h"
#include "qtui/about/GabAboutDialog.h"
#include "qtui/about/GabResources.h"
#include "qtui/about/GabSplashScreen.h"
#include "qtui/core/GQUIFramework.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace
{

void PrintPicture()
{
    auto* dialog = qobject_cast<GabAboutDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
    {
        QTimer::singleShot(50, &PrintPicture);
        return;
    }
    const QLabel* picture = dialog->findChild<QLabel*>("picture");
    const QPoint at = picture->mapTo(dialog, QPoint(0, 0));
    std::printf("picture %d %d %d %d\n", at.x(), at.y(), picture->width(), picture->height());
    std::fflush(stdout);
}

int Run(const std::string& scenario)
{
    if (scenario == "about")
    {
        QTimer::singleShot(0, &PrintPicture);
        AboutLayer::ShowAboutDialog(nullptr, 0);
        return 0;
    }
    AboutLayer::ShowSplashScreen();
    std::printf("splash %llu\n", static_cast<unsigned long long>(AboutLayer::GetSplashScreen()->winId()));
    std::fflush(stdout);
    if (scenario == "splash")
    {
        std::string line;
        std::getline(std::cin, line);
    }
    else if (scenario == "error")
    {
        GUserMessage::GetInstance()->Error(GString("Connection error"),
                                           GString("The connection with Quarlex Corvane Service could not be "
                                                   "established."));
    }
    else
    {
        return 2;
    }
    AboutLayer::HideSplashScreen();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    GBasicFramework foundation;
    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
        GBuffer("com.velmora.quarlexcorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString()));
    int result = 1;
    {
        QApplication application(argc, argv);
        GCVAInitResources();
        GabInitResources();
        GQUIFramework::Initialize();
        AboutLayer::Initialize();
        AboutLayer::SetBranding(std::make_unique<GCVABranding>());
        result = Run(argv[1]);
        AboutLayer::Terminate();
        GQUIFramework::Terminate();
        GUserMessage::SetInstance(nullptr);
    }
    GflApplicationInfo::SetInstance(nullptr);
    return result;
}
