// A preset file whose name is not UTF-8 (Linux allows any bytes): the file
// list leaves it out, since a client could not name it back, and the log
// names it with the stray bytes written as \xNN.

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

TEST(InvalidNameTest, AFileNamedInAnotherEncodingIsLeftOutOfTheListAndLogged)
{
    ScratchFolder folder;
    const std::string presets = folder / "D";
    ASSERT_EQ(::mkdir(presets.c_str(), 0700), 0);
    std::ofstream(presets + "/a.val") << "abc";
    std::ofstream(presets + "/caf\xE9.val") << "latin";
    std::ofstream(presets + "/b.val") << "second";
    e2e::RunningServer server{{folder.Path(), -1, {}}};
    ASSERT_TRUE(server.Start()) << server.GetOutput();

    std::string error;
    e2e::AddGroup(server, {"Everybody", {presets}, {}, {}}, error);
    ASSERT_EQ(error, "");

    const std::string list = server.PostSync(e2e::ListFilesBody("anna", {"val"}));
    EXPECT_EQ(e2e::ElementText(list, "mException"), "") << list;
    Strings paths = e2e::ElementTexts(list, "mClientFilePath");
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (Strings{"a.val", "b.val"})) << list;
    EXPECT_TRUE(server.WaitForOutput(" left out of the file list, its name is not UTF-8: " + presets +
                                     "/caf\\xE9.val\n"))
        << server.GetOutput();
    const std::string output = server.GetOutput();
    EXPECT_EQ(output.find("caf\xE9"), std::string::npos) << "no stray byte reaches the log";
}

} // namespace
