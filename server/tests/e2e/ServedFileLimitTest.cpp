// The bound on a served file comes from the server's machine preferences:
// with "MaxServedFileMiB" at 1 a file of 2 MiB is refused as one beyond the
// default bound is.

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "support/SyncRequestPieces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

using soaptest::GetSoapBodyContent;

namespace
{
// Starts the server with a preferences file already in place, then asks it for two files of the
// same shared folder. The small one shows that the group is set up and files are served, so the
// refusal of the large one can be put down to its size.
constexpr off_t kMiB = 1024 * 1024;

TEST(ServedFileLimitTest, TheMachinePreferenceBoundsAServedFile)
{
    // GTEST_SKIP returns from the test body, so without root no folder is made and no server
    // starts.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the machine preferences are mounted in place of /var/lib: root only";
    ScratchFolder folder;
    // Seen by the server as /var/lib.
    const std::string machine = folder / "machine";
    const std::string preferences = machine + "/Velmora Prefs Folder/Quarlex Corvane";
    // mkdir makes one level at a time, so the parents come first.
    ASSERT_EQ(0, ::mkdir(machine.c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((machine + "/Velmora Prefs Folder").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir(preferences.c_str(), 0700));
    WriteFile(
        preferences + "/QuarlexCorvane.sprefs",
        "#BEGINPREFS\n\n\"ServiceConfig\"\n#BEGINDICT\n\"MaxServedFileMiB\" \"1\"\n#ENDDICT\n\n#ENDPREFS\n");

    e2e::RunningServer server{{folder.Path(), -1, {}, machine}};
    ASSERT_TRUE(server.Start()) << server.GetOutput();
    const std::string shared = folder / "D";
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0700));
    std::string error;
    // A group that was added yields a non-empty result; error is only printed when it does not.
    ASSERT_NE("", e2e::AddGroup(server, {"Everybody", {shared}, {}, {}}, error)) << error;

    WriteFile(shared + "/small.val", "inside");
    const std::string small =
        GetSoapBodyContent(server.PostSync(SyncFileRequest(shared + "/small.val", "small.val")));
    // The content comes back as hexadecimal: "inside" is 69 6e 73 69 64 65, followed by an escaped
    // ">".
    EXPECT_NE(std::string::npos, small.find("<mString>696e73696465&gt;</mString>")) << small.substr(0, 400);

    const std::string large = shared + "/large.val";
    // truncate does not create a file, so an empty one must exist first.
    WriteFile(large, "");
    // Sparse: within the default bound, beyond the one set.
    ASSERT_EQ(0, ::truncate(large.c_str(), 2 * kMiB));
    const std::string answer = GetSoapBodyContent(server.PostSync(SyncFileRequest(large, "large.val")));
    EXPECT_NE(std::string::npos, answer.find("<mExceptionID>s 40037 ")) << answer.substr(0, 400);
    EXPECT_NE(std::string::npos, answer.find("<mString/>")) << answer.substr(0, 400);
    // Two MiB in hexadecimal would take over four million characters, so a short answer shows that
    // no content came along.
    EXPECT_LT(answer.size(), 4096u);
}
} // namespace
