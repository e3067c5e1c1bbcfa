/*
 * Starts a probe program as a separate process and checks which language it picks, stores and
 * shows. A test first prepares the scratch folder with string files and, where needed, a settings
 * file and a compiled translation; Run then launches the probe and turns its name=value output
 * into a map. Several runs within one test share the folder and so act as successive starts, where
 * the code stored by one decides the next. The language variable of the environment is often set
 * against the stored code, so that the result shows which of the two won.
 */
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{
// Builds a table with a single string whose text differs by language, so the printed text tells
// which file was loaded: "Hallo" from deDE, "Bonjour" from frFR.
std::string StringFile(const char* language, const char* text)
{
    return std::string("StringTable ") + language + " UTF8Encoding\nString 990001, \"" + text +
           "\"\nEndStringTable\n";
}

// The program copied into a folder with Resources/Lng beside it, run with a
// private configuration folder and the given language environment.
class LanguageToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mProgram = mFolder / "LanguageProbe";
        std::error_code error;
        // A hard link cannot cross file systems. If the scratch folder is on another one, the
        // program is copied instead; the error code overload keeps that case from throwing.
        fs::create_hard_link(QC_LANGUAGE_PROBE, mProgram, error);
        if (error)
            fs::copy_file(QC_LANGUAGE_PROBE, mProgram);
        fs::create_directories(Lng());
        Write(Lng() + "/QCV1000deDE.lng", StringFile("deDE", "Hallo"));
        Write(Lng() + "/QCV1000frFR.lng", StringFile("frFR", "Bonjour"));
        // Just the outer folder is made. What lies below it is left to the program, so the first
        // test can check the modes the program gives its own folder and file.
        fs::create_directories(mFolder / "config");
    }

    std::string Lng() const { return mFolder / "Resources/Lng"; }
    std::string SettingsFile() const
    {
        // Has to lie below the folder that Run passes as XDG_CONFIG_HOME; otherwise a test would
        // write settings the program never reads.
        return mFolder / "config/Velmora Prefs Folder/Quarlex Corvane/QuarlexCorvaneUI.settings";
    }

    static void Write(const std::string& path, const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a program starts that reads it. The parent folder must exist already.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    // The French translation of the application, made by lrelease.
    bool MakeFrenchTranslation()
    {
        // False means that no translation could be made, because the tool is not configured,
        // cannot be executed, fails or runs too long. The callers then skip their test.
        if (std::string(QC_LRELEASE).empty() || ::access(QC_LRELEASE, X_OK) != 0)
            return false;
        const std::string source = mFolder / "fr.ts";
        // Translates one text in one context, which is enough for the "translated" value. XML
        // needs no plain apostrophe here: &apos; comes out as ' in the expected "Listes
        // d'actions".
        Write(source, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                      "<TS version=\"2.1\" language=\"fr_FR\"><context><name>GCVATGroupTool</name>"
                      "<message><source>Action Lists</source><translation>Listes d&apos;actions</translation>"
                      "</message></context></TS>\n");
        ChildProcess lrelease({QC_LRELEASE, "-silent", source, "-qm", Lng() + "/QCManagerApp_frFR.qm"});
        int status = -1;
        // Read to the end before waiting, so the child cannot block on a full pipe while this side
        // waits for its exit.
        lrelease.ReadAll(60s);
        return lrelease.WaitForExit(60s, status) && status == 0;
    }

    std::map<std::string, std::string> Run(const char* lang, std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), mProgram);
        // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed and LANG
        // alone states the system language. The order matters to env: options first, then
        // assignments, then the program with its arguments. The offscreen platform lets Qt start
        // without a display.
        std::vector<std::string> command = {"/usr/bin/env",
                                            "-u",
                                            "LANGUAGE",
                                            "-u",
                                            "LC_ALL",
                                            "-u",
                                            "LC_MESSAGES",
                                            "QT_QPA_PLATFORM=offscreen",
                                            "HOME=" + mFolder.Path(),
                                            "XDG_CONFIG_HOME=" + (mFolder / "config"),
                                            std::string("LANG=") + lang};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess child(command);
        const std::string output = child.ReadAll(60s);
        int status = -1;
        EXPECT_TRUE(child.WaitForExit(60s, status));
        EXPECT_EQ(0, status) << output;
        std::map<std::string, std::string> values;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
        {
            // Splits at the first equals sign, so a value may contain further ones. Lines without
            // one, such as diagnostics, are passed over, and a key that was not printed later
            // reads as an empty string.
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return values;
    }

    ScratchFolder mFolder;
    std::string mProgram;
};
} // namespace

TEST_F(LanguageToolTest, AFirstStartChoosesTheSystemLanguageAndStoresIt)
{
    // There is no settings file yet, so LANG decides: de_DE.UTF-8 becomes the code deDE, which
    // must show up in the output and in the written file.
    auto values = Run("de_DE.UTF-8");
    EXPECT_EQ("deDE", values["stored"]);
    EXPECT_EQ("deDE", values["current"]);
    EXPECT_EQ("Hallo", values["string"]);
    std::ifstream file(SettingsFile());
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("[Language]\nCode=deDE")) << text;
    struct stat status
    {
    };
    // File and folder must be closed to everyone but their owner: 0600 for the settings file and
    // 0700 for the folder around it.
    ASSERT_EQ(0, ::stat(SettingsFile().c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
    ASSERT_EQ(0, ::stat(fs::path(SettingsFile()).parent_path().c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 0777);
    const fs::path cache = fs::path(SettingsFile()).parent_path() / "Languages.dat";
    // The cache file need not exist after a start; its mode is checked only when it does.
    if (::stat(cache.c_str(), &status) == 0)
    {
        EXPECT_EQ(0600u, status.st_mode & 0777);
    }

    // The stored code wins over the environment at the next start.
    values = Run("fr_FR.UTF-8");
    EXPECT_EQ("deDE", values["current"]);
}

TEST_F(LanguageToolTest, AStoredLanguageUsesItsStringsAndTranslation)
{
    if (!MakeFrenchTranslation())
        GTEST_SKIP() << "lrelease is not installed";
    fs::create_directories(fs::path(SettingsFile()).parent_path());
    Write(SettingsFile(), "[Language]\nCode=frFR\n");
    // The environment says German and the settings say French, so each French value below proves
    // that the stored code won.
    auto values = Run("de_DE.UTF-8");
    EXPECT_EQ("frFR", values["stored"]);
    EXPECT_EQ("frFR", values["current"]);
    EXPECT_EQ("Bonjour", values["string"]);
    EXPECT_EQ("Listes d'actions", values["translated"]);
}

TEST_F(LanguageToolTest, AnUnknownStoredCodeFallsBackToEnglishButStaysStored)
{
    if (!MakeFrenchTranslation())
        GTEST_SKIP() << "lrelease is not installed";
    fs::create_directories(fs::path(SettingsFile()).parent_path());
    Write(SettingsFile(), "[Language]\nCode=xxXX\n");
    // Environment and available translation are both French, so "enUS" with the untranslated
    // "Action Lists" shows that an unknown code leads to English and not to the system language.
    // The "set" argument then stores frFR during the run: "after" shows the new stored code,
    // "still" the unchanged language in use.
    auto values = Run("fr_FR.UTF-8", {"set", "frFR"});
    EXPECT_EQ("xxXX", values["stored"]);
    EXPECT_EQ("enUS", values["current"]);
    EXPECT_EQ("Action Lists", values["translated"]);
    EXPECT_EQ("frFR", values["after"]);
    EXPECT_EQ("enUS", values["still"]);
    // Used from the next start on.
    values = Run("de_DE.UTF-8");
    EXPECT_EQ("frFR", values["current"]);
    EXPECT_EQ("Listes d'actions", values["translated"]);
}
