#include "foundation/core/GBasicFramework.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/system/GDumpStream.h"
#include "support/DumpTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
class Throwing : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t signalID, const GEmptyMessage&) override
    {
        ++mCalls;
        if (signalID == 100)
            throw GSimpleException(40068);
        throw std::runtime_error("tick failed");
    }
    int mCalls = 0;
};
} // namespace

TEST(GBasicFrameworkSignalTest, TimerSignalsKeepReceiverExceptionsAndLogThem)
{
    GBasicFramework framework;
    dumptest::DumpScope dump;
    GDump::gDump.SetStdoutOutput(true);
    Throwing receiver;
    receiver.Listen(100);
    receiver.Listen(101);

    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(GBasicFramework::SendIdleSignal());
    EXPECT_NO_THROW(GBasicFramework::SendFastIdleSignal());
    EXPECT_NO_THROW(GBasicFramework::SendIdleSignal());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(receiver.mCalls, 3) << "every tick fires again";
    EXPECT_NE(output.find("signal 100: exception 40068"), std::string::npos) << output;
    EXPECT_NE(output.find("signal 101: tick failed"), std::string::npos) << output;
}
