/*
 * Checks how the product's data folder is put together from the XDG data home, a fixed middle
 * folder and the cleaned product name. The name comes from the process-wide application record,
 * which a test installs beforehand and TearDown removes.
 */
#include "qtui/about/GabProductDataFolder.h"

#include "foundation/core/GBuffer.h"
#include "foundation/system/GflApplicationInfo.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace
{

void InstallRecord(const char* fullProductName)
{
    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer(fullProductName), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
        GBuffer("com.velmora.qcv"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString()));
}

class ProductDataFolderTest : public ::testing::Test
{
protected:
    void TearDown() override { GflApplicationInfo::SetInstance(nullptr); }
};

TEST_F(ProductDataFolderTest, IsTheProductsFolderInTheUsersDataFolder)
{
    InstallRecord("Velmora Quarlex Corvane");
    std::string folder;
    ASSERT_TRUE(ProductDataFolder(folder));
    // The variable has to be set when the tests run, since a std::string cannot be made from a
    // null pointer.
    EXPECT_EQ(folder, std::string(std::getenv("XDG_DATA_HOME")) + "/Velmora/Velmora Quarlex Corvane");
}

TEST_F(ProductDataFolderTest, EveryByteButLettersDigitsAndSpacesBecomesAnUnderscore)
{
    // The rule works on bytes: the accented letter takes two in UTF-8 and so gives two
    // underscores. Dots and slashes are replaced too, which keeps the result a single folder name.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b:c\xc3\xa9", "a_b_c__"},
        {"../x", "___x"},
        {"Az 09", "Az 09"},
        {"tab\there", "tab_here"},
    };
    for (const auto& [name, cleaned] : cases)
    {
        InstallRecord(name);
        std::string folder = "unchanged";
        ASSERT_TRUE(ProductDataFolder(folder));
        EXPECT_EQ(folder, std::string(std::getenv("XDG_DATA_HOME")) + "/Velmora/" + cleaned) << name;
    }
}

TEST_F(ProductDataFolderTest, WithoutAnApplicationRecordNothingIsComputed)
{
    GflApplicationInfo::SetInstance(nullptr);
    // The preset text shows that a failing call leaves its output alone.
    std::string folder = "unchanged";
    EXPECT_FALSE(ProductDataFolder(folder));
    EXPECT_EQ(folder, "unchanged");
}

TEST_F(ProductDataFolderTest, TheApplicationSupportFolderIsTheXdgDataHome)
{
    std::string folder;
    ASSERT_TRUE(GetApplicationSupportFolder(folder));
    EXPECT_EQ(folder, std::getenv("XDG_DATA_HOME"));
}

} // namespace
