/*
 * Decides at start whether this process is the test run or a child that a test started. A test run
 * makes its private home, runs the tests in a scope that ends before the home is deleted, and
 * returns their result. A child looks up its function in a table that static initialisers filled
 * before main, takes over the HOME it was given and deletes nothing.
 */
#include "support/QtTestMain.h"

#include "foundation/startup/GBasicFramework.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

std::map<std::string, QtTestChildMain>& Children()
{
    // A local static is built on first use, so registrations from static initialisers in other
    // source files work in whatever order those run.
    static std::map<std::string, QtTestChildMain> sChildren;
    return sChildren;
}

std::string& Home()
{
    static std::string sHome;
    return sHome;
}

int Remove(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    // Zero keeps nftw walking, so one entry that cannot be removed does not stop the rest.
    return 0;
}

bool MakePrivateHome()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place; an unset or relative TMPDIR falls back to /tmp.
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/qc-qt-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;
    Home() = pattern;
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_RUNTIME_DIR", "/run"},
        {"TMPDIR", "/tmp"},
    };
    for (const auto& [variable, below] : folders)
    {
        const std::string folder = pattern + below;
        // HOME has an empty suffix and is the folder mkdtemp just made, so only the others need
        // mkdir.
        if (below[0] != '\0' && ::mkdir(folder.c_str(), 0700) != 0)
            return false;
        ::setenv(variable, folder.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    ::unsetenv("SESSION_MANAGER");
    return true;
}

} // namespace

bool RegisterQtTestChild(const char* name, QtTestChildMain main)
{
    Children()[name] = main;
    return true;
}

QString QtTestHome()
{
    return QString::fromStdString(Home());
}

int main(int argc, char** argv)
{
    if (const char* child = std::getenv("QC_TEST_CHILD"))
    {
        const auto found = Children().find(child);
        if (found == Children().end())
            return 120;
        Home() = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        return found->second(argc, argv);
    }
    if (!MakePrivateHome())
    {
        std::fprintf(stderr, "cannot make the private test folder\n");
        return 1;
    }
    int result = 1;
    {
        GBasicFramework foundation;
        ::testing::InitGoogleTest(&argc, argv);
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    ::nftw(Home().c_str(), &Remove, 16, FTW_DEPTH | FTW_PHYS);
    return result;
}
