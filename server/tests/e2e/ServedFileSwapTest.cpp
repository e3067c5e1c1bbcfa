// SyncFile of the running program while the file is swapped for a link to
// a file outside its preset folder, and for a file beyond the answer bound.

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "foundation/tests/support/NativeFiles.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "support/LinkSwapper.h"
#include "support/SyncRequestPieces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
    LinkSwapper swapper(name, "inside", mOutside);
    const std::string refused = "<mExceptionID>s 5206008 1 S 8 swap.val</mExceptionID>";
    int served = 0;
    for (int i = 0; i < kRounds; ++i)
    {
        const std::string answer = Post(SyncFileRequest(name, "swap.val"));
        ASSERT_EQ(std::string::npos, answer.find(kOutsideHex)) << "round " << i << ": " << answer;
        // Served as it is, or refused while the link is in place.
        const bool inside = answer.find(kInsideAnswer) != std::string::npos;
        ASSERT_TRUE(inside || answer.find(refused) != std::string::npos) << "round " << i << ": " << answer;
        served += inside ? 1 : 0;
    }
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
