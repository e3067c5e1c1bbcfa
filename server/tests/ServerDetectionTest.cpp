// The detection records, and the responder answering real datagrams on a
// free loopback port.

#include "foundation/system/GflApplicationInfo.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/tests/support/LoopbackSocket.h"
#include "network/tests/support/NetworkTestSupport.h"
#include "network/udp/GNRingDatagram.h"
#include "protocol/management/detection/GCVADetectionRequest.h"
#include "server/detection/GCVCDetectionReply.h"
#include "server/detection/GCVCDetectionRequest.h"
#include "server/detection/PLinuxCVTServerDetectorReply.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GException.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using network_test::LoopbackSocket;

namespace
{
// Two fixtures split the work: one binds a live responder and compares the bytes it sends back,
// the other parses and writes the record texts without a socket. A request is wrapped by Envelope,
// sent from a LoopbackSocket and its answer compared with text spelled out behind kEnvelopeHead.
// The live fixture installs the application info and the dump file before it creates the
// responder, and takes the responder down before the info. Requests that must stay unanswered are
// paired with one that is answered, so silence is proved by which answer comes first.
constexpr int kManagementPort = 41502;
// The two port numbers differ, so an answer carrying the wrong one fails the comparison. The tests
// look for them in replies and bind neither.
constexpr int kSynchronisationPort = 50905;
// Written out by hand instead of being taken from MakeRingDatagram, so a change in that function's
// output shows as a failed comparison. The -1 and 0 are the values Envelope passes too.
constexpr char kEnvelopeHead[] = "RRRRiiiiinnnggg,-1,0,";

std::string Envelope(const std::string& payload)
{
    // The length comes from the string and not from a terminator, so an empty payload or one with
    // a line break goes out as it is.
    const GBuffer bytes =
        MakeRingDatagram(GNUDPMessage(payload.data(), static_cast<int>(payload.size()), -1, 0));
    return std::string(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}

std::string Text(const GBuffer& bytes)
{
    // The constructor is not handed a null pointer when the buffer has no data. This relies on
    // such a buffer reporting length 0, as "" has nothing but its terminator to read.
    return std::string(bytes.GetData() != nullptr ? bytes.GetData() : "",
                       static_cast<size_t>(bytes.GetLength()));
}

// The instance is global, so it has to be installed before the test body runs and is withdrawn in
// TearDown. The 26 and 1100 given here are the numbers that the literal QCVM request in the first
// test must carry to be answered; change them together.
void InstallApplicationInfo()
{
    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer("Velmora Quarlex Corvane Service"), GBuffer("Quarlex Corvane Service"),
        GBuffer("QuarlexCorvaneService"), GBuffer("com.velmora.QuarlexCorvaneService"), GBuffer("QCVS"), 26,
        1100, GflApplicationInfo::kRelease, 0, 26110222, 1, GString()));
}

class ServerDetectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallApplicationInfo();
        mDump.SetFilePath(GPathName((mFolder / "dump.log").c_str()));
        mDump.SetFileOutput(true);
        // A free port: taken from the system, released, then bound by the
        // responder; another program taking it in between is retried.
        for (int attempt = 0; attempt < 20 && !mResponder; ++attempt)
        {
            // Up to 20 rounds; the loop stops as soon as a responder exists.
            int port = 0;
            {
                // The inner block ends the probe's life before the bind. Were it still open, the
                // responder would find its port taken in each round.
                LoopbackSocket probe;
                port = probe.Port();
            }
            try
            {
                // If the constructor throws, the assignment does not take place and mResponder
                // stays null, which sends the loop round again with another port.
                mResponder = std::make_unique<PLinuxCVTServerDetectorReply>(
                    port, [] { return kManagementPort; }, [] { return kSynchronisationPort; });
            }
            catch (const GException&)
            {
            }
        }
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // mResponder without checking it.
        ASSERT_TRUE(mResponder);
    }
    void TearDown() override
    {
        // The responder goes first, so it cannot still be answering when the application info is
        // withdrawn.
        mResponder.reset();
        GflApplicationInfo::SetInstance(nullptr);
    }

    // The answer's bytes, or none within the bound.
    std::optional<std::string> Ask(const std::string& payload, std::chrono::milliseconds bound)
    {
        // A new socket for each question means that a late answer to an earlier one goes to
        // another port and is not mistaken for this one.
        LoopbackSocket peer;
        peer.SendTo(mResponder->GetPort(), Envelope(payload));
        std::optional<network_test::Datagram> answer = peer.Receive(bound);
        // A time-out gives nullopt, which keeps silence apart from an answer with no bytes.
        if (!answer)
            return std::nullopt;
        return answer->mBytes;
    }

    std::string DumpText() { return dumptest::ReadFile(mFolder / "dump.log"); }

    ScratchFolder mFolder;
    dumptest::DumpScope mDumpScope;
    // An alias for the process-wide dump stream, so the settings SetUp makes through it hold for
    // other code that writes to gDump.
    GDump::GDumpStream& mDump = GDump::gDump;
    network_test::NetworkScope mNetwork;
    // Declared last and therefore destroyed first, before the network scope, the dump scope and
    // the folder.
    std::unique_ptr<PLinuxCVTServerDetectorReply> mResponder;
};

// The records need the framework alone, started and ended around each test; no application info,
// dump file or port is involved.
class DetectionRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override { GBasicFramework::Initialize(); }
    void TearDown() override { GBasicFramework::Terminate(); }
};
} // namespace

TEST_F(ServerDetectionTest, AnswersDesktopClientsAndTheAdministrationApplication)
{
    // Desktop clients are told the synchronisation port together with the supported flag. The
    // administration requests get the management port and no flag.
    const std::string sync = std::to_string(kSynchronisationPort);
    const std::string supported =
        std::string(kEnvelopeHead) + "QCVS;Version=1.2;Port=" + sync + ";IsSupported=";
    struct Case
    {
        const char* payload;
        std::string answer;
    };
    // Kept in a named string because the table stores own.c_str(); a temporary would leave that
    // pointer dangling.
    const std::string own = Text(GCVADetectionRequest(true).ToText());
    // A version that is not supported still gets an answer, with the flag false: 1.3 is refused
    // this way, and so is "1", which the record parses as 1.1. The answer names version 1.2
    // whatever was asked.
    const Case cases[] = {
        {"QCVC;Version=1.2;", supported + "true;"},
        {"QCVC;Version=1.3;", supported + "false;"},
        {"QCVC;Version=1;", supported + "false;"},
        {own.c_str(), std::string(kEnvelopeHead) + "QCVS;Port=" + std::to_string(kManagementPort) + ";"},
        {"QCVM;MajorVersion=26;MinorVersion=1100;",
         std::string(kEnvelopeHead) + "QCVS;Port=" + std::to_string(kManagementPort) + ";"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, Ask(c.payload, std::chrono::seconds(10)).value_or("<none>")) << c.payload;
    // The logged line quotes the payload alone, without the head of the envelope.
    EXPECT_NE(std::string::npos, DumpText().find("GCVTServerDetectorReply::HandleReply (QCVC;Version=1.2;)"));
}

TEST_F(ServerDetectionTest, IgnoresOtherRequests)
{
    // Starting from a request that is answered and moving one number by 1 shows that the major and
    // the minor must both match.
    GCVADetectionRequest otherMinor(true);
    otherMinor.mMinor += 1;
    GCVADetectionRequest otherMajor(true);
    otherMajor.mMajor += 1;
    // Version 0.9 is met with silence, while 1.3 in the test above gets an answer saying false.
    // The other entries lack a field, use lower case, carry a sign or a different number, or add a
    // line break.
    const std::string ignored[] = {"QCVC;Version=0.9;",
                                   "QCVC;",
                                   "qcvc;Version=1.2;",
                                   "QCVC;Version=-1.2;",
                                   "QCVM;MajorVersion=26;",
                                   "QCVM;MajorVersion=26;MinorVersion=1000;",
                                   Text(otherMinor.ToText()),
                                   Text(otherMajor.ToText()),
                                   "QCVC;Version=1.2\nforged line;"};
    for (const std::string& payload : ignored)
    {
        // Each ignored request is followed by one that is answered, so that
        // no answer is shown without waiting out a time-out.
        LoopbackSocket peer;
        peer.SendTo(mResponder->GetPort(), Envelope(payload));
        // Both requests leave from the same socket, so a wrong answer to the first would arrive
        // ahead of the right one and be the datagram that is examined.
        peer.SendTo(mResponder->GetPort(), Envelope("QCVC;Version=1.2;"));
        const std::optional<network_test::Datagram> first = peer.Receive();
        ASSERT_TRUE(first);
        // For the payload with a line break just the arrival of an answer is checked here; the log
        // search after the loop is its real test.
        if (payload.find('\n') == std::string::npos)
        {
            EXPECT_NE(std::string::npos, first->mBytes.find("IsSupported=true;")) << payload;
        }
    }
    // The control byte was not written into the log.
    EXPECT_EQ(std::string::npos, DumpText().find("\nforged line"));
}

TEST_F(ServerDetectionTest, EmptyPayloadGetsNoAnswerAndNoLogLine)
{
    LoopbackSocket peer;
    peer.SendTo(mResponder->GetPort(), Envelope(""));
    peer.SendTo(mResponder->GetPort(), Envelope("QCVC;Version=1.2;"));
    const std::optional<network_test::Datagram> first = peer.Receive();
    ASSERT_TRUE(first);
    EXPECT_NE(std::string::npos, first->mBytes.find("IsSupported=true;"));
    // This is how the log line would read for an empty payload, since the line puts the payload
    // between the parentheses.
    EXPECT_EQ(std::string::npos, DumpText().find("HandleReply ()"));
}

TEST_F(ServerDetectionTest, TakenPortThrows)
{
    // The fixture's responder holds this port for the whole test, so the second bind has to fail.
    // No object comes into being that could use the null callables.
    EXPECT_THROW(PLinuxCVTServerDetectorReply(mResponder->GetPort(), nullptr, nullptr), GException);
}

TEST_F(DetectionRecordsTest, RequestParse)
{
    struct Case
    {
        const char* text;
        bool ok;
        int major;
        int minor;
    };
    // The numbers are checked after a failed parse too, because a refusal does not reset them:
    // "0.9" leaves 0 and 9, and "2.-1" leaves 2 and -1. Texts with another head or without a
    // version leave both at -1. A version without a dot is valid, and "1" reads as 1.1.
    const Case cases[] = {
        {"QCVC;Version=1.2;", true, 1, 2},
        {"QCVC;Version=3.5;", true, 3, 5},
        {"QCVC;Version=1;", true, 1, 1},
        {"QCVC;Version=0.9;", false, 0, 9},
        {"QCVC;", false, -1, -1},
        {"qcvc;Version=1.2;", false, -1, -1},
        {"QCVC;Version=x.y;", false, 0, 0},
        {"QCVC;Version=2.-1;", false, 2, -1},
        {"QCVS;Version=1.2;", false, -1, -1},
        {"", false, -1, -1},
    };
    for (const Case& c : cases)
    {
        // A new record for each row, so that numbers left by one row cannot satisfy the next.
        GCVCDetectionRequest request(false);
        EXPECT_EQ(c.ok, request.Parse(GBuffer(c.text))) << c.text;
        EXPECT_EQ(c.major, request.GetMajor()) << c.text;
        EXPECT_EQ(c.minor, request.GetMinor()) << c.text;
    }
    EXPECT_EQ("QCVC;Version=1.2;", Text(GCVCDetectionRequest(true).ToText()));
}

TEST_F(DetectionRecordsTest, ReplyParseAndText)
{
    EXPECT_EQ("QCVS;Version=1.2;Port=50905;IsSupported=true;",
              Text(GCVCDetectionReply(50905, true).ToText()));

    // The braces matter: with parentheses this line would declare a function. The text refused
    // here is accepted in the first row of the table below, so the empty name is what makes the
    // parse fail.
    GCVCDetectionReply unnamed{GBuffer()};
    EXPECT_FALSE(unnamed.Parse(GBuffer("QCVS;Version=1.2;Port=50905;IsSupported=true;")));

    GCVCDetectionReply range{GBuffer("server")};
    ASSERT_TRUE(range.Parse(GBuffer("QCVS;Version=1.2;Port=50905-50910;")));
    // Both ends of the range count: 50910 - 50905 + 1 = 6.
    EXPECT_EQ(6, range.GetPorts().GetCount());
    EXPECT_FALSE(range.IsSupported()) << "without the key the flag is kept";

    struct Case
    {
        const char* text;
        bool ok;
        bool supported;
    };
    // Versions 1.2 and 3.5 are accepted while 1.1 and 2.0 are refused, so a higher major number
    // does not make up for a low minor one. A port must be present and within range: empty, 0,
    // 70000 and the open range "5-" are refused. The flag is case-sensitive, so "TRUE" parses but
    // leaves it false.
    const Case cases[] = {
        {"QCVS;Version=1.2;Port=50905;IsSupported=true;", true, true},
        {"QCVS;Version=3.5;Port=50905;IsSupported=TRUE;", true, false},
        {"QCVS;Version=2.0;Port=50905;", false, false},
        {"QCVS;Version=1.1;Port=50905;", false, false},
        {"QCVS;Port=50905;", false, false},
        {"QCVS;Version=1.2;", false, false},
        {"QCVS;Version=1.2;Port=;", false, false},
        {"QCVS;Version=1.2;Port=0;", false, false},
        {"QCVS;Version=1.2;Port=70000;", false, false},
        {"QCVS;Version=1.2;Port=5-;", false, false},
        {"QCVC;Version=1.2;Port=50905;", false, false},
    };
    for (const Case& c : cases)
    {
        // A missing key leaves the flag as it was, so a reused reply could carry a flag from one
        // row to the next.
        GCVCDetectionReply reply{GBuffer("server")};
        EXPECT_EQ(c.ok, reply.Parse(GBuffer(c.text))) << c.text;
        EXPECT_EQ(c.supported, reply.IsSupported()) << c.text;
    }

    GCVCDetectionReply a{GBuffer("s")};
    GCVCDetectionReply b{GBuffer("s")};
    ASSERT_TRUE(a.Parse(GBuffer("QCVS;Version=1.2;Port=1;IsSupported=true;")));
    ASSERT_TRUE(b.Parse(GBuffer("QCVS;Version=1.2;Port=1;IsSupported=false;")));
    EXPECT_TRUE(a == b) << "the supported flag is not compared";
    // Parsing again into the same reply changes its port from 1 to 2, which is enough to make the
    // two differ.
    ASSERT_TRUE(b.Parse(GBuffer("QCVS;Version=1.2;Port=2;")));
    EXPECT_FALSE(a == b);
}
