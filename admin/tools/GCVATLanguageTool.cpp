/*
 * Settles the interface language in the constructor and puts two kinds of text in place for it:
 * the string files behind GStringManager and the Qt translators on the application. The string
 * folder and its version range are set first, because both the choice of a system language and the
 * check of the stored code ask GStringManager for its languages. The code used for this run can
 * differ from the stored one.
 */
#include "admin/tools/GCVATLanguageTool.h"

#include "admin/tools/GCVATMainTool.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/system/GflApplicationInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTranslator>

namespace
{
constexpr const char* kGroup = "Language";
constexpr const char* kCodeKey = "Code";
constexpr const char* kEnglish = "enUS";
constexpr int kLowestStringVersion = 1000;
constexpr int kStringVersionDigits = 4;
} // namespace

GCVATLanguageTool::GCVATLanguageTool(QSettings* settings, QObject* parent)
    : QObject(parent), mSettings(settings)
{
    const GPathName folder(GFileSystem::GetResourcesFolder(), GPathName(kLanguageFolderName));
    GString prefix;
    int highest = kLowestStringVersion;
    if (const GflApplicationInfo* info = GflApplicationInfo::GetInstance())
    {
        info->GetAbbreviation(prefix);
        // The version becomes one number with the major part as thousands: major 3 with 25
        // hundredths gives 3025. Without application info the range is 1000 to 1000 and the prefix
        // stays empty.
        highest = info->GetMajorVersion() * 1000 + info->GetMinorVersionHundredths();
    }
    GStringManager::SetStringFolder(folder, prefix, kLowestStringVersion, highest, kStringVersionDigits);

    const GPathName cacheFile(PrepareApplicationSettingsFolder(), GPathName(kLanguageCacheFileName));
    try
    {
        GLanguageList::GetInstance()->SetCacheFile(cacheFile);
    }
    catch (const GException&)
    {
        // An unreadable cache is rebuilt from the string files.
    }

    const QString code = GetLanguage();
    QString used = QString::fromLatin1(kEnglish);
    try
    {
        const GString wanted = QStringToGString(code);
        for (const GString& language : GStringManager::GetLanguages())
        {
            if (language == wanted)
            {
                // Only a listed language is taken. With no match, or when the listing throws, this
                // run uses enUS while the settings keep the stored code.
                used = code;
                break;
            }
        }
    }
    catch (const GException&)
    {
        used = QString::fromLatin1(kEnglish);
    }
    GStringManager::SetCurrentLanguage(QStringToGString(used));

    const QString folderText = PathToQString(folder);
    InstallTranslation(folderText, "QCManagerApp_", used);
    InstallTranslation(folderText, "qt_", used);
}

GCVATLanguageTool::~GCVATLanguageTool()
{
    GStringManager::ClearStringFolder();
}

void GCVATLanguageTool::InstallTranslation(const QString& folder, const char* prefix, const QString& code)
{
    const QString path = folder + "/" + QString::fromLatin1(prefix) + code + ".qm";
    if (!QFileInfo::exists(path))
        return;
    // Owned by the application, so the translator outlives this tool. Qt searches the translator
    // installed last first.
    auto* translator = new QTranslator(QCoreApplication::instance());
    (void)translator->load(path);
    QCoreApplication::installTranslator(translator);
}

QString GCVATLanguageTool::GetLanguage()
{
    mSettings->beginGroup(kGroup);
    QString code = mSettings->value(kCodeKey, QString()).toString();
    if (code.isEmpty())
    {
        // The choice is written back below, so later starts no longer follow the system's
        // preferred languages.
        GString chosen;
        try
        {
            GStringManager::ChooseSystemLanguage(GStringManager::GetLanguages(), chosen);
        }
        catch (const GException&)
        {
            chosen = GString(kEnglish);
        }
        code = GStringToQString(chosen);
        if (code.isEmpty())
            code = QString::fromLatin1(kEnglish);
        mSettings->setValue(kCodeKey, code);
    }
    mSettings->endGroup();
    return code;
}

void GCVATLanguageTool::SetLanguage(const QString& code)
{
    mSettings->beginGroup(kGroup);
    // Storing an empty code makes the next GetLanguage choose again from the system's languages.
    mSettings->setValue(kCodeKey, code);
    mSettings->endGroup();
}
