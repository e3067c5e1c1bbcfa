/*
 * Checks how GCommandArgs turns the argument array of a program into a list of GString. Empty
 * arguments are dropped, an enclosing pair of quotes is removed, and the bytes are decoded from
 * UTF-8 to UTF-16, with undecodable names kept so that their bytes can be recovered. The tests go
 * through a helper that builds the array from standard strings, except for the one that passes
 * UTF-16 arguments directly. The fixture keeps the framework object alive around each test body.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GCommandArgs.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{

// Takes the strings by value because the array needs writable char pointers. They point into
// inArgs, which must not change until the arguments are read.
std::vector<GString> Build(std::vector<std::string> inArgs)
{
    std::vector<char*> argv;
    for (std::string& arg : inArgs)
        argv.push_back(arg.data());
    GCommandArgs args(static_cast<int>(argv.size()), argv.data());
    std::vector<GString> result;
    // The list belongs to args, which ends with this function, so its strings are copied into the
    // result.
    GTable<GString>& list = args.GetArguments();
    for (int i = 0; i < list.GetCount(); ++i)
        result.push_back(list[i]);
    return result;
}

class GCommandArgsTest : public ::testing::Test
{
protected:
    GBasicFramework mFoundation;
};

TEST_F(GCommandArgsTest, EmptyArgumentsAreRemovedWhereverTheyStand)
{
    // Later arguments move up: b stood at index 2 and is found at index 1.
    const std::vector<GString> list = Build({"a", "", "b", ""});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0] == GString("a"));
    EXPECT_TRUE(list[1] == GString("b"));
    EXPECT_TRUE(Build({}).empty());
    EXPECT_TRUE(Build({"", ""}).empty());
}

TEST_F(GCommandArgsTest, OnlyAMatchingPairOfQuotesIsTakenOff)
{
    // Quotes come off only from three characters on, and only one pair of them, so three quotes
    // leave the middle one.
    const struct
    {
        const char* given;
        const char* expected;
    } cases[] = {
        {"\"abc\"", "abc"},
        {"\"a b\"", "a b"},
        {"\"\"\"", "\""},
        // Unbalanced quotes keep every character.
        {"\"abc", "\"abc"},
        {"abc\"", "abc\""},
        // One or two characters stay as they are.
        {"\"", "\""},
        {"\"\"", "\"\""},
        {"\"a", "\"a"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
    {
        // The program name comes first, so the argument under test is at index 1.
        const std::vector<GString> list = Build({"/usr/bin/prog", c.given});
        ASSERT_EQ(list.size(), 2u) << c.given;
        EXPECT_TRUE(list[1] == GString(c.expected)) << c.given;
    }
}

TEST_F(GCommandArgsTest, ArgumentsAreUTF16TextDecodedFromUTF8)
{
    // The literal is split before the e, which would otherwise be read as a further digit of \x9F.
    const std::vector<GString> list = Build({"/usr/bin/prog",
                                             "Gr\xC3\xBC\xC3\x9F"
                                             "e",
                                             "-d"});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0] == GString("/usr/bin/prog"));
    EXPECT_TRUE(list[1] == GString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                                             "e"));
    // Plain ASCII arguments such as "-d" get the same encoding as the others.
    for (const GString& arg : list)
        EXPECT_EQ(arg.GetEncoding(), GUnicodeEncoding::GetInstance());
}

TEST_F(GCommandArgsTest, ANameThatIsNotUTF8KeepsItsPlaceAndItsBytes)
{
    // 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte but is followed by n. Such a
    // file must still be reachable, so the path has to give back the exact bytes.
    const std::string broken = "/tmp/bad\xFF\xC3name";
    const std::vector<GString> list = Build({"/usr/bin/prog", broken, "-d"});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(GPathName(list[1]).GetNativeBytes(), broken);
    EXPECT_TRUE(list[2] == GString("-d"));
}

TEST_F(GCommandArgsTest, UTF16ArgumentsGiveTheSameList)
{
    const unsigned short program[] = {'p', 0};
    const unsigned short empty[] = {0};
    const unsigned short quoted[] = {'"', 0x00FC, 'x', '"', 0};
    const unsigned short* argv[] = {program, empty, quoted};
    GCommandArgs args(3, argv);
    GTable<GString>& list = args.GetArguments();
    // Three arguments went in and the empty one is gone; the quoted one loses its quotes, just as
    // with char arguments.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list[0] == GString("p"));
    const unsigned short expected[] = {0x00FC, 'x', 0};
    EXPECT_TRUE(list[1] == GString(expected));
}

} // namespace
