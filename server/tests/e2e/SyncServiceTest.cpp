// The synchronisation service of the running program, through raw requests
// on 127.0.0.1.

#include "e2e/support/RunningServer.h"
#include "foundation/tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{

class SyncServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mServer.Start()) << mServer.GetOutput(); }

    ScratchFolder mFolder;
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

TEST_F(SyncServiceTest, GetVersionAnswersOneTwoWithoutErrors)
{
    const std::string answer = mServer.PostSync("<GCVC:GetVersion/>");
    EXPECT_NE(std::string::npos, answer.find("HTTP/1.1 200 OK")) << answer;
    EXPECT_NE(std::string::npos, answer.find("<mMajor>1</mMajor>")) << answer;
    EXPECT_NE(std::string::npos, answer.find("<mMinor>2</mMinor>")) << answer;
    EXPECT_TRUE(mServer.WaitForOutput(" QCSynchronizeService::GetVersion\n")) << mServer.GetOutput();
}

} // namespace
