/*
 * Makes the tracker's outgoing SOAP calls to real sockets on the loopback interface and checks
 * both the bytes that arrive and what the caller gets back. A canned server answers with a fixed
 * envelope, a closed port refuses the connection, and a plain listener stays silent. Each test
 * builds a connection record with Client(), passes it to PingClient or SendUpdate, and then reads
 * the received request, the dump log or the tracker's NeedsReconnect state. The call registry is
 * shared by the whole process, so the fixture opens it again after each test.
 */
#include "server/clients/GCVCCallRegistry.h"
#include "server/clients/GCVTConnectionTracker.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/protocol/synchronize/QCClientSynchronizeProxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
const char kCallbackURI[] = "http://www.velmora.com/QCClientSynchronize";

std::string CallbackAnswer(const std::string& body)
{
    return soaptest::MakeSoapAnswer(body, kCallbackURI, "GCVCC");
}

const std::string kPong =
    CallbackAnswer("<GCVCC:PingResponse><outPong>eControl-Pong</outPong></GCVCC:PingResponse>");
// A well-formed answer with the wrong text: the ping must judge the content of outPong, since the
// call itself succeeds.
const std::string kNoAnswer =
    CallbackAnswer("<GCVCC:PingResponse><outPong>eControl-NoAnswer</outPong></GCVCC:PingResponse>");
const std::string kUpdated =
    CallbackAnswer("<GCVCC:UpdateResponse><outResult>0</outResult></GCVCC:UpdateResponse>");

// A port on which nobody listens.
int ClosedPort()
{
    soaptest::LoopbackListener closed;
    return closed.GetPort();
}

// A client as registered from 127.0.0.1; its URL text names elsewhere.
GCVTConnectionInfo Client(int port, const char* url = "http://127.0.0.2")
{
    GCVTConnectionInfo info;
    info.mUserName = GString("anna");
    info.mURL = GBuffer(url);
    info.mPort = port;
    info.mPeerAddress = GBuffer("127.0.0.1");
    info.mMajorVersion = 1;
    info.mMinorVersion = 2;
    return info;
}

GCVCServiceSoap::FileUpdateInfo Entry(const char* path, bool deleted, int attachment)
{
    GCVCServiceSoap::FileUpdateInfo entry;
    entry.mFilePath = path;
    entry.mDelete = deleted;
    entry.mAttachmentIndex = attachment;
    return entry;
}

class GCVTConnectionTrackerCallsTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        GDump::gDump.SetFilePath(GPathName(GString((mScratch / "dump.log").c_str())));
        GDump::gDump.SetFileOutput(true);
    }
    // One test shuts the registry down, and that state outlives the fixture; without reopening it
    // here, later tests in the same process would start with it shut.
    void TearDown() override { GCVCCallRegistry::Open(); }

    std::string Log() { return dumptest::ReadFile(mScratch / "dump.log"); }

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    GCVTConnectionTracker mTracker;
};

TEST_F(GCVTConnectionTrackerCallsTest, PingGoesToTheRegisteringAddressAndWantsPong)
{
    soaptest::CannedHttpServer client(kPong);
    // A listener where the URL text points must see nothing.
    const int decoy = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(decoy, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(client.GetPort()));
    ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    const bool decoyBound =
        ::bind(decoy, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(decoy, 4) == 0;

    EXPECT_TRUE(mTracker.PingClient(Client(client.GetPort())));
    const std::string& request = client.WaitForRequest();
    EXPECT_EQ(soaptest::GetSoapBodyContent(request), "<GCVCC:Ping></GCVCC:Ping>");
    if (decoyBound)
    {
        // A connection waiting to be accepted makes a listening socket readable. The ping has
        // finished by now, so a poll with no waiting time is enough, and 0 means nobody connected.
        pollfd waiting{decoy, POLLIN, 0};
        EXPECT_EQ(::poll(&waiting, 1, 0), 0);
    }
    ::close(decoy);

    const std::string log = Log();
    const size_t line = log.find("GssSoapCalls - ");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find("Sending ping\n", line), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
}

TEST_F(GCVTConnectionTrackerCallsTest, PingWithoutPongOrListenerOrAddressFails)
{
    {
        soaptest::CannedHttpServer client(kNoAnswer);
        EXPECT_FALSE(mTracker.PingClient(Client(client.GetPort())));
        // A received request proves that the false result came from the answer, not from a
        // connection that was never made.
        client.WaitForRequest();
    }
    EXPECT_FALSE(mTracker.PingClient(Client(ClosedPort())));
    EXPECT_NE(Log().find("Failed \" Sending ping \":"), std::string::npos) << Log();

    // Refused without a call.
    soaptest::LoopbackListener listener;
    for (const int port : {0, -1, 65536})
        EXPECT_FALSE(mTracker.PingClient(Client(port)));
    // The port is one that really listens, so the empty peer address is the only reason left to
    // refuse.
    GCVTConnectionInfo anonymous = Client(listener.GetPort());
    anonymous.mPeerAddress = GBuffer();
    EXPECT_FALSE(mTracker.PingClient(anonymous));
    EXPECT_EQ(listener.Accept(0), -1);
}

struct PushRow
{
    int32_t code;
    const char* contentType;
};

TEST_F(GCVTConnectionTrackerCallsTest, PushIsOneRequestWithTheFilesAsTypedParts)
{
    for (const PushRow& row :
         {PushRow{5, "application/pdf"}, PushRow{30, "text/xml"}, PushRow{45, "text/plain"}})
    {
        SCOPED_TRACE(row.code);
        soaptest::CannedHttpServer client(kUpdated);
        GCVCServiceSoap::UpdateData update;
        update.mFileType = GCVCServiceSoap::eFileType_VAL;
        update.mRestricted = false;
        update.mFileInfo = {Entry("a.val", false, 0), Entry("b.val", false, 1)};
        GTable<GBuffer> attachments;
        attachments.Append(GBuffer("%PDF first", 10));
        // The length is given because the data ends in a zero byte: six letters plus the zero make
        // 7. It shows that attachments are sent by length and not cut at a zero.
        attachments.Append(GBuffer("second\0", 7));

        EXPECT_TRUE(mTracker.SendUpdate(Client(client.GetPort()), update, attachments, row.code));
        const std::string& request = client.WaitForRequest();
        EXPECT_NE(soaptest::GetHeader(request, "Content-Type").find("boundary=\"Velmora_MIME_Boundary\""),
                  std::string::npos);
        const std::string body = soaptest::GetHttpBody(request);
        const std::string boundary = "--Velmora_MIME_Boundary\r\n";
        // One delimiter opens the envelope part and one opens each of the two attachments. The
        // closing delimiter has two more dashes before its line end, so it is not counted.
        EXPECT_EQ(soaptest::CountOccurrences(body, boundary), 3);
        const std::string part =
            std::string("Content-Type: ") + row.contentType + "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
        const size_t envelope = body.find("<GCVCC:Update><inFilesToUpdate>");
        const size_t first = body.find(part + "%PDF first\r\n");
        const size_t second = body.find(part + std::string("second\0", 7) + "\r\n");
        ASSERT_NE(envelope, std::string::npos);
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(second, std::string::npos);
        // The attachment parts must keep the order of the table, because the entries refer to them
        // by position.
        EXPECT_LT(envelope, first);
        EXPECT_LT(first, second);
    }
    EXPECT_NE(Log().find("Sending files\n"), std::string::npos);
}

TEST_F(GCVTConnectionTrackerCallsTest, PushWithoutAttachmentsIsStillMime)
{
    soaptest::CannedHttpServer client(kUpdated);
    GCVCServiceSoap::UpdateData update;
    update.mFileType = GCVCServiceSoap::eFileType_VAL;
    update.mRestricted = true;
    EXPECT_TRUE(mTracker.SendUpdate(Client(client.GetPort()), update, GTable<GBuffer>(), 5));
    const std::string& request = client.WaitForRequest();
    const std::string body = soaptest::GetHttpBody(request);
    EXPECT_NE(soaptest::GetHeader(request, "Content-Type").find("multipart/related"), std::string::npos);
    EXPECT_EQ(soaptest::CountOccurrences(body, "--Velmora_MIME_Boundary\r\n"), 1);
    // Only the envelope part.
    EXPECT_EQ(soaptest::CountOccurrences(body, "Content-Transfer-Encoding"), 1);
    EXPECT_NE(body.find("<GCVCC:Update><inFilesToUpdate>"), std::string::npos);
}

TEST_F(GCVTConnectionTrackerCallsTest, FailedPushIsLoggedAndAsksForReconnection)
{
    const GCVTConnectionInfo client = Client(ClosedPort());
    mTracker.RecordRegistration(client);
    const GCVTClientKey key{client.mUserName, client.mURL, client.mPort, client.mPeerAddress};
    // An unknown client also needs to reconnect, so this check after the registration makes sure
    // that the true value below comes from the failed push.
    EXPECT_FALSE(mTracker.NeedsReconnect(key));

    GCVCServiceSoap::UpdateData update;
    update.mFileType = GCVCServiceSoap::eFileType_VAL;
    update.mRestricted = false;
    EXPECT_FALSE(mTracker.SendUpdate(client, update, GTable<GBuffer>(), 5));
    EXPECT_TRUE(mTracker.NeedsReconnect(key));
    const std::string log = Log();
    const size_t failed = log.find("Failed \" Sending files \":");
    ASSERT_NE(failed, std::string::npos) << log;
    // The runtime's fault text follows on the line.
    EXPECT_NE(log[failed + 26], '\n') << log;
}

TEST_F(GCVTConnectionTrackerCallsTest, StopCutsAPushToAClientThatNeverAnswers)
{
    soaptest::LoopbackListener silent;
    const GCVTConnectionInfo client = Client(silent.GetPort());
    mTracker.RecordRegistration(client);
    // The push blocks until it is cut, so it runs on its own thread. The lambda refers to locals
    // declared before the future, which outlive it, and the future's destructor waits for the
    // thread.
    auto push = std::async(std::launch::async,
                           [&]
                           {
                               GCVCServiceSoap::UpdateData update;
                               update.mFileType = GCVCServiceSoap::eFileType_VAL;
                               update.mRestricted = false;
                               GTable<GBuffer> attachments;
                               attachments.Append(GBuffer("contents"));
                               return mTracker.SendUpdate(client, update, attachments, 5);
                           });
    const int accepted = silent.Accept();
    ASSERT_GE(accepted, 0);
    // Reading the whole request first makes sure the push is waiting for its answer when the
    // registry shuts down, not still connecting or sending.
    EXPECT_FALSE(soaptest::ReceiveHttpMessage(accepted).empty());

    GCVCCallRegistry::ShutDown();
    ASSERT_EQ(push.wait_for(std::chrono::milliseconds(soaptest::kWaitMilliseconds)),
              std::future_status::ready);
    EXPECT_FALSE(push.get());
    soaptest::CloseSocket(accepted);
    EXPECT_TRUE(mTracker.NeedsReconnect(
        GCVTClientKey{client.mUserName, client.mURL, client.mPort, client.mPeerAddress}));
}
} // namespace
