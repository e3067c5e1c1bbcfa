// The data folder and the server's files in it are refused, with their path
// named, unless they belong to the server's user, are no links and are
// writable by nobody else.

#include "server/app/GCVSDataFolder.h"

#include "foundation/errors/GException.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using string_test::FromUtf8;
using string_test::Utf8;

namespace
{
// The refusal text expected in the root-only test spells this number out, so the two must change
// together.
constexpr uid_t kNobody = 65534;

// Each test starts with an empty folder of mode 0700 inside its own scratch folder, so any refusal
// comes from what that test changes.
class DataFolderCheckTest : public FoundationTest
{
protected:
    void SetUp() override { ASSERT_EQ(::mkdir(Data().c_str(), 0700), 0); }

    std::string Data() const { return mScratch / "Quarlex Corvane"; }
    std::string Config() const { return Data() + "/QuarlexCorvane_1.config"; }
    std::string Cache() const { return Data() + "/QuarlexCorvane_1.md5cache"; }

    // The refusal's text; empty when the folder passes.
    std::string Check(const std::string& folder) const
    {
        try
        {
            // Both file paths are passed whether or not the files exist; a file that is absent is
            // accepted.
            CheckDataFolder(GPathName(FromUtf8(folder)),
                            {GPathName(FromUtf8(Config())), GPathName(FromUtf8(Cache()))});
        }
        catch (const GException& error)
        {
            return Utf8(error.GetMessageText());
        }
        return std::string();
    }
    std::string Check() const { return Check(Data()); }

    ScratchFolder mScratch;
};

TEST_F(DataFolderCheckTest, APrivateFolderWithPrivateFilesPasses)
{
    EXPECT_EQ(Check(), "") << "no files yet";
    WriteFile(Config(), "#BEGINCONFIG\n#ENDCONFIG\n", 0600);
    WriteFile(Cache(), "", 0644);
    // Mode 0755 lets others read and enter the folder but not write to it, and 0644 does the same
    // for the cache, so neither is a reason to refuse.
    ASSERT_EQ(::chmod(Data().c_str(), 0755), 0);
    EXPECT_EQ(Check(), "");
    // Files of other names are not the server's.
    ASSERT_EQ(::symlink("/etc/passwd", (Data() + "/notes").c_str()), 0);
    // The folder now holds a symbolic link, yet it passes because only the two paths handed to the
    // check are examined.
    EXPECT_EQ(Check(), "");
}

TEST_F(DataFolderCheckTest, WhatOthersCouldChangeIsRefusedByPath)
{
    struct Case
    {
        const char* label;
        std::function<void()> arrange;
        bool file; // the refusal names the cache file, else the folder
        const char* reason;
    };
    // The modes differ from an accepted one by a write bit: 0770 has the group's (020), 0703 has
    // the others' (002). The reason quotes the mode as four octal digits.
    const std::vector<Case> cases = {
        {"folder writable by its group", [this] { ::chmod(Data().c_str(), 0770); }, false, "mode 0770"},
        {"folder writable by others", [this] { ::chmod(Data().c_str(), 0703); }, false, "mode 0703"},
        {"cache writable by its group", [this] { WriteFile(Cache(), "", 0660); }, true, "mode 0660"},
        {"cache linked to another file",
         [this]
         {
             WriteFile(mScratch / "victim", "kept", 0600);
             ::symlink((mScratch / "victim").c_str(), Cache().c_str());
         },
         true, "symbolic link"},
        {"cache linked to nothing", [this] { ::symlink("/nonexistent", Cache().c_str()); }, true,
         "symbolic link"},
        {"cache is a FIFO", [this] { ::mkfifo(Cache().c_str(), 0600); }, true, "not a regular file"},
        {"cache is a folder", [this] { ::mkdir(Cache().c_str(), 0700); }, true, "not a regular file"},
    };
    // Every round first clears what the previous one left. unlink removes a file, link or FIFO but
    // not a folder, which is why rmdir follows; the call that does not apply fails and is ignored.
    // The folder's mode goes back to 0700, or its own refusal could hide the one expected for the
    // cache.
    for (const Case& c : cases)
    {
        ::unlink(Cache().c_str());
        ::rmdir(Cache().c_str());
        ::chmod(Data().c_str(), 0700);
        c.arrange();
        const std::string refusal = Check();
        const std::string named = c.file ? Cache() : Data();
        // The folder's path is also the start of the cache's path, so the words right after it
        // decide which of the two was refused.
        EXPECT_NE(refusal.find(named + " is refused"), std::string::npos) << c.label << ": " << refusal;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.label << ": " << refusal;
    }
    // Neither the check nor the clean-up between rounds may reach through the link to its target.
    EXPECT_EQ(ReadFile(mScratch / "victim"), "kept");
}

TEST_F(DataFolderCheckTest, AFolderThatIsALinkOrMissingIsRefused)
{
    const std::string link = mScratch / "linked";
    ASSERT_EQ(::symlink(Data().c_str(), link.c_str()), 0);
    // The link leads to a folder that would pass under its own path, so being a link is the only
    // ground for this refusal.
    EXPECT_NE(Check(link).find(link + " is refused: it is a symbolic link"), std::string::npos)
        << Check(link);
    const std::string missing = mScratch / "missing";
    EXPECT_NE(Check(missing).find(missing + " is refused: it does not exist"), std::string::npos);
    WriteFile(mScratch / "file", "");
    EXPECT_NE(Check(mScratch / "file").find("it is not a folder"), std::string::npos);
}

TEST_F(DataFolderCheckTest, AnotherUsersFolderOrFileIsRefused)
{
    // Only a privileged process can change a file's owner; the expected text also relies on the
    // server's user ID being 0.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    ASSERT_EQ(::chown(Data().c_str(), kNobody, kNobody), 0);
    EXPECT_NE(
        Check().find(Data() + " is refused: it belongs to user ID 65534, not to the server's user ID 0"),
        std::string::npos)
        << Check();
    // The folder is taken back first, so that the file is the only thing left with a foreign
    // owner.
    ASSERT_EQ(::chown(Data().c_str(), 0, 0), 0);
    WriteFile(Config(), "", 0600);
    ASSERT_EQ(::chown(Config().c_str(), kNobody, kNobody), 0);
    EXPECT_NE(Check().find(Config() + " is refused: it belongs to user ID 65534"), std::string::npos)
        << Check();
}
} // namespace
