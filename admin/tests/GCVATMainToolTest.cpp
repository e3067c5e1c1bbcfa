/*
 * Checks the life of the admin tool layer, a single instance that exists from Startup to Shutdown,
 * and the access rights of its settings file. The tests use no fixture, so each of them installs
 * the application information before it starts the layer and pairs every Startup with a Shutdown.
 * The settings are looked at both while the layer runs and after it has stopped, because the stop
 * writes them again.
 */
#include "AdminToolFixture.h"

#include "admin/connection/GCVATClient.h"
#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATLanguageTool.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATPathVerifier.h"
#include "admin/tools/GCVATUserTool.h"

#include "qtui/text/QtPathConversions.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <QFile>

#include <fstream>
#include <string>

#include <sys/stat.h>

namespace
{
std::string SettingsFolder()
{
    return PathToQString(GFileSystem::GetSpecialFolder(GSpecialFolder::kApplicationSettings)).toStdString();
}

// Gives the permission bits alone. A path that cannot be read gives 0, which differs from every
// expected mode, so a missing file fails the comparison.
unsigned ModeOf(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}
} // namespace

TEST(GCVATMainToolTest, TheLayerOwnsItsToolsBetweenStartAndStop)
{
    InstallAdminApplicationInfo();
    EXPECT_EQ(nullptr, GCVATMainTool::Get());
    GCVATMainTool::Startup(GPathName());
    GCVATMainTool* tools = GCVATMainTool::Get();
    ASSERT_NE(nullptr, tools);
    // Having the layer as QObject parent is what ties their lifetime to it: Qt deletes children
    // together with their parent.
    const QObject* const children[] = {tools->GetLanguageTool(), tools->GetClient(), tools->GetUserTool(),
                                       tools->GetGroupTool(), tools->GetPathVerifier()};
    for (const QObject* child : children)
    {
        ASSERT_NE(nullptr, child);
        EXPECT_EQ(tools, child->parent());
    }
    EXPECT_EQ(0, tools->GetClient()->GetPort());
    const std::string folder = SettingsFolder();
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Velmora Prefs Folder/Quarlex Corvane", folder);
    EXPECT_EQ(0700u, ModeOf(folder));
    EXPECT_EQ(0600u, ModeOf(folder + "/QuarlexCorvaneUI.settings"));
    GCVATMainTool::Shutdown();
    EXPECT_EQ(nullptr, GCVATMainTool::Get());

    // The language the first start chose was written at the stop.
    std::ifstream file(folder + "/QuarlexCorvaneUI.settings");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only the start of the entry is compared, since the code itself depends on the language of
    // the machine that runs the test.
    EXPECT_NE(std::string::npos, text.find("[Language]\nCode=")) << text;
}

TEST(GCVATMainToolTest, AnOpenSettingsFileIsMadePrivate)
{
    InstallAdminApplicationInfo();
    GCVATMainTool::Startup(GPathName());
    // This first round makes sure that the file exists, so that the next step has something to
    // open up.
    GCVATMainTool::Shutdown();
    const std::string file = SettingsFolder() + "/QuarlexCorvaneUI.settings";
    // Lets group and others read the file. Startup has to bring it back to 0600 before anything is
    // saved, and the write at Shutdown must not widen it again.
    ASSERT_EQ(0, ::chmod(file.c_str(), 0644));
    GCVATMainTool::Startup(GPathName());
    EXPECT_EQ(0600u, ModeOf(file));
    GCVATMainTool::Shutdown();
    EXPECT_EQ(0600u, ModeOf(file));
}
