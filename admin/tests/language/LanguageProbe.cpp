// Starts the language tool as the application does, from the folder it was
// copied to (whose Resources/Lng the test fills), and prints what it chose:
// the stored code, the string manager's language, a string of the string
// files and a translated text. With "set <code>" it then stores that code
// and prints what GetLanguage answers.

#include "admin/tools/GCVATLanguageTool.h"
#include "admin/tools/GCVATMainTool.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/prefs/GStringManager.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/system/GflApplicationInfo.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    GBasicFramework foundation;
    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
        GBuffer("com.velmora.QuarlexCorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString()));
    const GPathName settingsPath(PrepareApplicationSettingsFolder(),
                                 GPathName(GCVATMainTool::kSettingsFileName));
    PreparePrivateFile(settingsPath);
    {
        QSettings settings(PathToQString(settingsPath), QSettings::IniFormat);
        GCVATLanguageTool tool(&settings);
        std::printf("stored=%s\n", tool.GetLanguage().toUtf8().constData());
        std::printf("current=%s\n",
                    GStringToQString(GStringManager::GetCurrentLanguage()).toUtf8().constData());
        std::printf("string=%s\n", GStringToQString(GStringManager::GetString(990001)).toUtf8().constData());
        std::printf("translated=%s\n",
                    QCoreApplication::translate("GCVATGroupTool", "Action Lists").toUtf8().constData());
        if (argc == 3 && std::strcmp(argv[1], "set") == 0)
        {
            tool.SetLanguage(QString::fromUtf8(argv[2]));
            std::printf("after=%s\n", tool.GetLanguage().toUtf8().constData());
            std::printf("still=%s\n",
                        GStringToQString(GStringManager::GetCurrentLanguage()).toUtf8().constData());
        }
    }
    GflApplicationInfo::SetInstance(nullptr);
    return 0;
}
