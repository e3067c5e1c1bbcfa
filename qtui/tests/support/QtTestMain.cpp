/*
 * Starts a Qt test program in one of two ways. With QC_TEST_CHILD set, it hands over to the
 * registered child function and leaves the environment as it is. Otherwise it builds the private
 * home and sets the platform variables before the application is made, because Qt reads them at
 * construction. The home folder goes last, once application and foundation are destroyed.
 */
#include "support/QtTestMain.h"

#include "foundation/startup/GBasicFramework.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace
{
std::string gHome;

std::map<std::string, QtTestChildMain>& Children()
{
    // Built on first use, so static initialisers in other source files can register children
    // whatever order they run in.
    static std::map<std::string, QtTestChildMain> sChildren;
    return sChildren;
}

bool MakeFolder(const std::string& path)
{
    // Mode 0700 shuts out other users, as the XDG rules require of the runtime folder. An existing
    // folder counts as failure.
    return ::mkdir(path.c_str(), 0700) == 0;
}

// HOME, the XDG folders and TMPDIR all point into one fresh folder, so no
// test reads or writes the user's own settings.
bool MakePrivateHome()
{
    // Read before TMPDIR is redirected below; an unset or relative value falls back to /tmp, which
    // keeps the home path absolute.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/qtui-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so the pattern then holds the real folder
    // name.
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;
    gHome = pattern;
    const char* folders[][2] = {{"XDG_CONFIG_HOME", "/config"},
                                {"XDG_DATA_HOME", "/data"},
                                {"XDG_CACHE_HOME", "/cache"},
                                {"XDG_RUNTIME_DIR", "/runtime"},
                                {"TMPDIR", "/tmp"}};
    for (const auto& folder : folders)
    {
        std::string path = gHome + folder[1];
        if (!MakeFolder(path))
            return false;
        ::setenv(folder[0], path.c_str(), 1);
    }
    ::setenv("HOME", gHome.c_str(), 1);
    return true;
}
} // namespace

// Weak, so a test program's own definition replaces it at link time.
__attribute__((weak)) bool QtTestMakesApplication()
{
    return true;
}

__attribute__((weak)) const char* QtTestScreenConfiguration()
{
    return nullptr;
}

const std::string& QtTestHomeFolder()
{
    return gHome;
}

bool RegisterQtTestChild(const char* name, QtTestChildMain main)
{
    Children()[name] = main;
    return true;
}

int main(int argc, char** argv)
{
    if (const char* child = std::getenv("QC_TEST_CHILD"))
    {
        const auto found = Children().find(child);
        if (found == Children().end())
            return 120;
        const char* home = std::getenv("HOME");
        gHome = home != nullptr ? home : "";
        return found->second(argc, argv);
    }
    if (!MakePrivateHome())
    {
        std::perror("Qt tests: cannot make the private home folder");
        return 2;
    }
    std::string platform = "offscreen";
    if (const char* screens = QtTestScreenConfiguration())
    {
        const std::string path = gHome + "/screens.json";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // Qt opens it.
        std::ofstream(path) << screens;
        platform += ":configfile=" + path;
    }
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    ::unsetenv("SESSION_MANAGER");
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
#ifdef QC_TEST_STARTS_FOUNDATION
        GBasicFramework foundation;
#endif
        // Declared after the foundation, so it is destroyed before it.
        std::unique_ptr<QApplication> application;
        if (QtTestMakesApplication())
            application = std::make_unique<QApplication>(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // With an error code the removal does not throw, and a failure leaves the test result as it
    // was.
    std::error_code ignored;
    std::filesystem::remove_all(gHome, ignored);
    return result;
}
