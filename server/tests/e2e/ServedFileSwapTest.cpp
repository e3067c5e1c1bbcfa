// SyncFile of the running program while the file is swapped for a link to
// a file outside its preset folder, and for a file beyond the answer bound.

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "support/SyncRequestPieces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

using soaptest::GetSoapBodyContent;

namespace
{
constexpr int kRounds = 3000;
// "inside" and "outside secret" as the answer writes them.
const char kInsideAnswer[] = "<mString>696e73696465&gt;</mString>";
const char kOutsideHex[] = "6f75747369646520736563726574";
// The default bound on a served file.
constexpr off_t kBound = 64LL * 1024 * 1024;

class ServedFileSwapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mServer.Start()) << mServer.GetOutput();
        ASSERT_EQ(0, ::mkdir(mShared.c_str(), 0700));
        std::string error;
        ASSERT_NE("", e2e::AddGroup(mServer, {"Everybody", {mShared}, {}, {}}, error)) << error;
        WriteFile(mOutside, "outside secret");
    }

    std::string Post(const std::string& bodyContent)
    {
        return GetSoapBodyContent(mServer.PostSync(bodyContent));
    }

    ScratchFolder mFolder;
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
    std::string mShared = mFolder / "D";
    std::string mOutside = mFolder / "outside.val";
};

TEST_F(ServedFileSwapTest, NoAnswerCarriesTheFileASwappedInLinkLeadsTo)
{
    const std::string name = mShared + "/swap.val";
    WriteFile(name, "inside");
    std::atomic<bool> stop{false};
    // The name is always there: a regular file and a link take turns, each
    // put in place by one rename.
    std::thread swapper(
        [&]
        {
            const std::string file = name + ".file";
            const std::string link = name + ".link";
            while (!stop)
            {
                ::unlink(link.c_str());
                if (::symlink(mOutside.c_str(), link.c_str()) == 0)
                    std::rename(link.c_str(), name.c_str());
                WriteFile(file, "inside");
                std::rename(file.c_str(), name.c_str());
            }
        });
    const std::string refused = "<mExceptionID>s 5206008 1 S 8 swap.val</mExceptionID>";
    int served = 0;
    int failures = 0;
    for (int i = 0; i < kRounds && failures == 0; ++i)
    {
        const std::string answer = Post(SyncFileRequest(name, "swap.val"));
        if (answer.find(kInsideAnswer) != std::string::npos)
            ++served;
        else if (answer.find(refused) == std::string::npos)
            ++failures;
        EXPECT_EQ(std::string::npos, answer.find(kOutsideHex)) << "round " << i << ": " << answer;
        EXPECT_EQ(0, failures) << "round " << i << ": " << answer;
    }
    stop = true;
    swapper.join();
    RecordProperty("served", served);
}

TEST_F(ServedFileSwapTest, AFileBeyondTheBoundIsAnsweredWithTheError)
{
    const std::string name = mShared + "/large.val";
    WriteFile(name, "");
    // Sparse: nothing is written, yet the file holds one byte too many.
    ASSERT_EQ(0, ::truncate(name.c_str(), kBound + 1));
    const std::string answer = Post(SyncFileRequest(name, "large.val"));
    EXPECT_NE(std::string::npos, answer.find("<mExceptionID>s 40037 ")) << answer.substr(0, 400);
    EXPECT_NE(std::string::npos, answer.find("<mString/>")) << answer.substr(0, 400);
    EXPECT_LT(answer.size(), 4096u);
}
} // namespace
