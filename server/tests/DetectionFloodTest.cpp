// A flood of detection datagrams costs the log a few short lines a second,
// answering goes on, and a detection port that cannot be opened is named
// with the system's reason.

#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/tests/support/LoopbackSocket.h"
#include "network/tests/support/NetworkTestSupport.h"
#include "network/udp/GNRingDatagram.h"
#include "network/udp/GNUDPMessage.h"
#include "server/detection/GCVTServerDetectorReply.h"
#include "server/detection/PLinuxCVTServerDetectorReply.h"
#include "support/LogLines.h"
#include "support/PortHolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using network_test::LoopbackSocket;

namespace
{
constexpr int kSynchronisationPort = 50905;
// The largest payload an IPv4 datagram carries inside the envelope
// "RRRRiiiiinnnggg,-1,0,".
constexpr size_t kLargestPayload = 65507 - 21;
// The line that reports unlogged datagrams has a colon after the class name instead, so it is not
// counted as a request line.
constexpr char kLinePrefix[] = "GCVTServerDetectorReply::HandleReply (";

int CountRequestLines(const std::string& log)
{
    // rfind with position 0 matches at the start of a line only, so a payload that contains the
    // prefix further in adds nothing to the count.
    int count = 0;
    for (const std::string& line : LogLines(log))
        if (line.rfind(kLinePrefix, 0) == 0)
            ++count;
    return count;
}

class DetectionFloodTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        GDump::gDump.SetFilePath(GPathName(GString::FromUTF8(mLog.c_str())));
        GDump::gDump.SetFileOutput(true);
    }
    // File output is switched off while the scratch folder still exists; the members are destroyed
    // only after TearDown.
    void TearDown() override { GDump::gDump.SetFileOutput(false); }

    std::string Log() { return dumptest::ReadFile(mLog); }

    ScratchFolder mFolder;
    // Initialised from mFolder, which therefore has to be declared before it.
    std::string mLog = mFolder / "dump.log";
    dumptest::DumpScope mDumpScope;
};

// The responder's decisions with a clock the test moves.
class DetectionLogBudgetTest : public DetectionFloodTest
{
protected:
    DetectionLogBudgetTest() : mResponder(0, nullptr, [] { return kSynchronisationPort; })
    {
        mResponder.SetClock([this] { return mNow; });
    }

    // Hands the request straight to the responder without a socket, so the sender's address can be
    // chosen freely. The result is the responder's own: whether there is a reply to send.
    bool Send(const std::string& payload, const char* sender)
    {
        GNUDPMessage request(payload.data(), static_cast<int>(payload.size()), -1, 0);
        request.SetAddress(sender);
        GNUDPMessage reply(-1, 0);
        return mResponder.HandleReply(request, reply);
    }

    // Declared before mResponder, whose clock reads it, so it exists for the responder's whole
    // life. Time stands still until a test moves it.
    std::chrono::steady_clock::time_point mNow{std::chrono::hours(1)};
    GCVTServerDetectorReply mResponder;
};

TEST_F(DetectionLogBudgetTest, ASenderAndTheSecondHaveABudgetAndTheRestIsCounted)
{
    const std::string head = "QCVC;Version=1.2;\r\nforged line";
    // The head is 30 bytes long, so 65456 letters fill the payload up to 65486 bytes.
    const std::string huge = head + std::string(kLargestPayload - head.size(), 'A');
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Send(huge, "127.0.0.1")) << "a request that is not logged is still answered";
    // Twenty new senders with one request each stay within their own budgets, so only the budget
    // for the whole second can stop them. The first sender used 4 lines, which leaves 12 of the 16
    // for these.
    for (int i = 1; i <= 20; ++i)
        Send("QCVC;Version=1.2;", ("10.0.0." + std::to_string(i)).c_str());
    std::string log = Log();
    EXPECT_EQ(GCVTServerDetectorReply::kLoggedPerSecond, CountRequestLines(log));
    // The expected line shows both rules for a payload: CR and LF each become a question mark, and
    // the text is cut at kLoggedPayloadBytes with the full size after it. The last bracket closes
    // the one opened in the prefix.
    const std::string shown = std::string(kLinePrefix) + "QCVC;Version=1.2;??forged line" +
                              std::string(GCVTServerDetectorReply::kLoggedPayloadBytes - head.size(), 'A') +
                              "... (" + std::to_string(kLargestPayload) + " bytes))";
    std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(16u, lines.size()) << log;
    for (int i = 0; i < GCVTServerDetectorReply::kLoggedPerSender; ++i)
        EXPECT_EQ(shown, lines[i]);
    // The line after the first sender's four belongs to the first of the new senders; a short
    // payload is shown whole, with no size.
    EXPECT_EQ(std::string(kLinePrefix) + "QCVC;Version=1.2;)", lines[4]);
    EXPECT_EQ(std::string::npos, log.find("\nforged")) << log;

    // 6 datagrams of the first sender and 8 later senders went unlogged.
    mNow += std::chrono::seconds(1);
    // A new second renews both budgets, so the sender that had used up its share is logged again.
    // The count comes first: 6 + 8 = 14 at index 16, then the request itself at index 17.
    Send("QCVC;Version=1.2;", "127.0.0.1");
    lines = LogLines(Log());
    ASSERT_EQ(18u, lines.size());
    EXPECT_EQ("GCVTServerDetectorReply: 14 more datagram(s) not logged", lines[16]);
    EXPECT_EQ(std::string(kLinePrefix) + "QCVC;Version=1.2;)", lines[17]);
}

TEST_F(DetectionFloodTest, AFloodOfLargestDatagramsGrowsTheLogByAFewLinesASecond)
{
    network_test::NetworkScope network;
    int port = 0;
    {
        // The probe finds a free port and gives it up at the end of this block; the responder
        // could not open a port that is still held.
        LoopbackSocket probe;
        port = probe.Port();
    }
    auto responder = std::make_unique<PLinuxCVTServerDetectorReply>(
        port, [] { return 41500; }, [] { return kSynchronisationPort; });
    // Taken once the responder is running, so that anything logged during its start is not charged
    // to the flood.
    const size_t before = Log().size();
    const auto start = std::chrono::steady_clock::now();

    const GBuffer datagram = MakeRingDatagram(GNUDPMessage(std::string(kLargestPayload, 'A').c_str(), -1, 0));
    const std::string flood(datagram.GetData(), static_cast<size_t>(datagram.GetLength()));
    // Confirms that the envelope really takes the 21 bytes that kLargestPayload allows for it:
    // 65486 + 21 = 65507.
    ASSERT_EQ(65507u, flood.size());
    LoopbackSocket peer;
    for (int i = 0; i < 200; ++i)
        peer.SendTo(port, flood);
    // The responder answers in order: once this is answered, the flood has
    // been read.
    const GBuffer request = MakeRingDatagram(GNUDPMessage("QCVC;Version=1.2;", -1, 0));
    bool answered = false;
    // UDP may drop a datagram, above all when the receive buffer is full of the flood, so the
    // request is repeated up to 30 times with a wait of one second each.
    for (int attempt = 0; attempt < 30 && !answered; ++attempt)
    {
        peer.SendTo(port, std::string(request.GetData(), static_cast<size_t>(request.GetLength())));
        answered = peer.Receive(std::chrono::seconds(1)).has_value();
    }
    // The responder is stopped before the time and the log are read, so no line can be added after
    // the measurement.
    responder.reset();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(answered);

    const std::string log = Log();
    const size_t grown = log.size() - before;
    // Each started second: the budget's lines, one count line, each line
    // at most the logged bytes and its frame.
    const size_t lineBound = GCVTServerDetectorReply::kLoggedPayloadBytes + 128;
    // A span can touch more clock seconds than its length suggests: 1.5 s may begin late in one
    // second and end in the third. Adding 2 and cutting off the fraction gives 3 for it, each with
    // 16 request lines and one count line.
    const size_t bound =
        static_cast<size_t>(seconds + 2) * (GCVTServerDetectorReply::kLoggedPerSecond + 1) * lineBound;
    EXPECT_LE(grown, bound) << seconds << " s";
    // Without this, a log that received nothing at all would meet the upper bound too.
    EXPECT_GE(CountRequestLines(log), 1) << log.substr(0, 4096);
}

TEST_F(DetectionFloodTest, ATakenPortIsNamedWithTheSystemsReason)
{
    network_test::NetworkScope network;
    PortHolder taken(SOCK_DGRAM);
    ASSERT_NE(0, taken.Port());
    try
    {
        // The constructor itself opens the port, so it has to throw here and the two callbacks can
        // be null.
        PLinuxCVTServerDetectorReply responder(taken.Port(), nullptr, nullptr);
        FAIL() << "listened on a taken port";
    }
    catch (const GException& error)
    {
        EXPECT_EQ(GMessageID::kGeneralException, error.GetMessageID());
        const GBuffer text = error.GetMessageText().GetBytes(GUTF8Encoding::GetInstance());
        EXPECT_EQ("Could not listen on UDP port " + std::to_string(taken.Port()) +
                      ": Address is already in use",
                  std::string(text.GetData(), static_cast<size_t>(text.GetLength())));
    }
}

} // namespace
