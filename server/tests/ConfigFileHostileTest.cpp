// A configuration file that cannot be read whole is refused and left as it
// is: a NUL byte, a block or file that breaks off, a FIFO in its place.

#include "server/settings/GCVTSettingsManager.h"

#include "foundation/errors/GException.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/management/conversions/ManagementMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using string_test::FromUtf8;

namespace
{
class ConfigFileHostileTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        RegisterManagementMessages();
        ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
    }

    std::string Folder() const { return mScratch / "Quarlex Corvane"; }
    std::string File() const { return Folder() + "/QuarlexCorvane_1.config"; }
    GPathName Path() const { return GPathName(FromUtf8(File())); }

    std::string Content() const { return ReadFile(File()); }
    void Replace(const std::string& text) const { WriteFile(File(), text); }

    // A file written by the manager: three groups, two users, preferences.
    std::string MakeDatabase() const
    {
        {
            GCVTSettingsManager manager(Path());
            GCVTGroupInfo group{FromUtf8("Third")};
            GString id;
            manager.AddGroup(group, id);
            GCVASUser user;
            manager.AddUser(FromUtf8("someone else"), user);
            GCVTPreferences preferences;
            manager.GetPreferences(preferences);
            preferences.mWatchDatabasesInterval = 17;
            manager.SetPreferences(preferences);
        }
        return Content();
    }

    // The message ID that making a manager on the file raises; 0 when none.
    int LoadError() const
    {
        try
        {
            GCVTSettingsManager manager(Path());
        }
        catch (const GException& error)
        {
            return error.GetMessageID();
        }
        return 0;
    }

    ScratchFolder mScratch;
};

TEST_F(ConfigFileHostileTest, AFileThatBreaksOffIsRefusedAndKept)
{
    const std::string whole = MakeDatabase();
    const size_t second = whole.find("\"Group:", whole.find("\"Group:") + 1);
    ASSERT_NE(second, std::string::npos) << whole;
    const size_t end = whole.find("#ENDCONFIG");
    ASSERT_NE(end, std::string::npos);
    // The start of the line after the second group's "#BEGINDICT".
    const size_t inBlock = whole.find_first_of("\r\n", whole.find("#BEGINDICT", second)) + 1;

    struct Case
    {
        const char* label;
        std::string text;
    };
    std::string withNul = whole;
    withNul.insert(second, 1, '\0');
    std::string nulInBlock = whole;
    nulInBlock.insert(inBlock, 1, '\0');
    const std::vector<Case> cases = {
        {"NUL before the second group", withNul},
        {"NUL inside a block", nulInBlock},
        {"cut inside a block", whole.substr(0, inBlock)},
        {"no end marker", whole.substr(0, end)},
    };
    for (const Case& c : cases)
    {
        Replace(c.text);
        EXPECT_EQ(LoadError(), kMsgConfigurationTagNotFound) << c.label;
        EXPECT_EQ(Content(), c.text) << c.label << ": never overwritten";
    }

    // The whole file still loads, with everything in it.
    Replace(whole);
    GCVTSettingsManager manager(Path());
    GTable<GString> ids;
    GTable<GCVASUser> users;
    GCVTPreferences preferences;
    manager.GetGroupIds(ids);
    manager.GetUsers(users);
    manager.GetPreferences(preferences);
    EXPECT_EQ(std::make_tuple(ids.GetCount(), users.GetCount(), preferences.mWatchDatabasesInterval),
              std::make_tuple(3, 2, 17));
}

TEST_F(ConfigFileHostileTest, AFifoInPlaceOfTheFileIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    auto loading = std::async(std::launch::async, [this] { return LoadError(); });
    const bool ended = loading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended)
    {
        // Let a reader that waits for a writer go, so the test can end.
        const int writer = ::open(File().c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_TRUE(ended) << "the load waited for a writer";
    EXPECT_EQ(loading.get(), kMsgConfigurationTagNotFound);
    struct stat status = {};
    ASSERT_EQ(::lstat(File().c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "left in place";
}
} // namespace
