/*
 * Brings the tool layer up and down in a fixed order and prepares the private folder and file that
 * hold its settings. Startup initializes the foundation and the network layer before any tool
 * exists, and Shutdown undoes this in reverse. The one main tool is reached through Get, and its
 * tools are QObject children that go with it.
 */
#include "admin/tools/GCVATMainTool.h"

#include "admin/connection/GCVATClient.h"
#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATLanguageTool.h"
#include "admin/tools/GCVATPathVerifier.h"
#include "admin/tools/GCVATUserTool.h"

#include "protocol/management/conversions/ManagementMessages.h"

#include "network/front/GNFront.h"

#include "qtui/text/QtPathConversions.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/startup/GBasicFramework.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace
{
GCVATMainTool* gMainTool = nullptr;

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
} // namespace

GPathName PrepareApplicationSettingsFolder()
{
    GPathName folder = GFileSystem::GetSpecialFolder(GSpecialFolder::kApplicationSettings);
    if (folder.IsEmpty())
    {
        folder = GPathName(GFileSystem::GetSpecialFolder(GSpecialFolder::kMakerUserPreferences),
                           GPathName(GCVATMainTool::kSettingsFolderName));
        GFileSystem::SetSpecialFolder(GSpecialFolder::kApplicationSettings, folder);
    }
    // Each missing folder on the way is made private.
    const QString path = PathToQString(folder);
    // Walks up from the wanted folder to the first one that exists, outermost missing folder first
    // in the list. With only /a present, /a/b/c gives /a/b, then /a/b/c, which suits mkdir as it
    // makes one level at a time. The walk also ends at a root, whose parent is itself.
    QStringList missing;
    QString current = QDir::cleanPath(path);
    while (!current.isEmpty() && !QFileInfo::exists(current))
    {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString& each : missing)
        QDir().mkdir(each, kOwnerFolder);
    return folder;
}

void PreparePrivateFile(const GPathName& path)
{
    const QString text = PathToQString(path);
    QFile file(text);
    if (!QFileInfo::exists(text))
    {
        // NewOnly makes the open fail if the file has appeared since the test, so existing content
        // is not truncated. The file stays empty and closes when the QFile goes out of scope.
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
        return;
    }
    // Only the group and other bits are cleared: 0644 becomes 0600, and the owner's bits stay as
    // they were.
    if ((file.permissions() & kOthers) != 0)
        file.setPermissions(file.permissions() & ~kOthers);
}

GCVATMainTool::GCVATMainTool()
{
    const GPathName settingsPath(PrepareApplicationSettingsFolder(), GPathName(kSettingsFileName));
    // Must come before QSettings is created, so that the file is already private when settings are
    // first written to it.
    PreparePrivateFile(settingsPath);
    mSettings = std::make_unique<QSettings>(PathToQString(settingsPath), QSettings::IniFormat);
}

// The child tools are deleted later, in the QObject destructor, so their destructors must not use
// the settings.
GCVATMainTool::~GCVATMainTool()
{
    // The settings are written before the tools go, as their children.
    mSettings.reset();
}

void GCVATMainTool::CreateTools()
{
    // Created first, so the translators are installed before the other tools are built.
    mLanguageTool = new GCVATLanguageTool(mSettings.get(), this);
    mClient = new GCVATClient(this);
    mUserTool = new GCVATUserTool(this);
    mGroupTool = new GCVATGroupTool(this);
    mPathVerifier = new GCVATPathVerifier(this);
}

void GCVATMainTool::Startup(const GPathName& networkLibraryFolder)
{
    GBasicFramework::Initialize();
    GNSetLibraryFolder(networkLibraryFolder);
    GNInitialize();
    RegisterManagementMessages();
    gMainTool = new GCVATMainTool();
    // Runs after gMainTool is set, so Get already works inside the tools' constructors; getters of
    // tools not yet created return null there.
    gMainTool->CreateTools();
}

void GCVATMainTool::Shutdown()
{
    delete gMainTool;
    gMainTool = nullptr;
    GNTerminate();
    GBasicFramework::Terminate();
}

GCVATMainTool* GCVATMainTool::Get()
{
    return gMainTool;
}
