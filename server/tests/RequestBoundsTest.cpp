// The look at a request before the runtime parses it: what it counts, what
// it cannot be fooled by, that ordinary large requests pass; and the SOAP
// server refusing a request past the bounds with a client fault at once,
// and stopping within its bound while a request is stuck.

#include "foundation/core/GBasicFramework.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/soap/GssRequestBounds.h"
#include "server/soap/GssSoapServer.h"
#include "support/PortHolder.h"

#include "GssTestSoapEchoService.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using Pieces = std::vector<std::pair<size_t, size_t>>;

// The array ends with a NUL that sizeof counts, so the body starts at sizeof kHead - 1. The head
// says text/xml in every case; the content type under test is passed to Check separately.
const char kHead[] = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n\r\n";

// The body after a fixed head, as one piece.
const char* Check(const std::string& body, const std::string& contentType = "text/xml")
{
    const std::string request = kHead + body;
    // The single piece is the offset and length of the body within the request. The request is
    // destroyed on return, so the refusal handed back must not point into it; the tests compare it
    // with the constants of GssRequestBounds.
    return GssRequestBounds::Check(request, {{sizeof kHead - 1, body.size()}}, contentType);
}

std::string Repeat(const std::string& text, size_t count)
{
    std::string out;
    out.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// Attributes a0="v" a1="v" ... (distinct names, as the runtime wants).
std::string Attributes(size_t count, const char* prefix = "a")
{
    // Each attribute brings its own leading blank, so the result can follow a tag name directly:
    // Attributes(2) gives ' a0="v" a1="v"'.
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += " " + std::string(prefix) + std::to_string(i) + "=\"v\"";
    return out;
}

// The numbering starts at first, so that two elements can declare different prefixes:
// Declarations(40, 40) declares p40 to p79 and repeats none of Declarations(40).
std::string Declarations(size_t count, size_t first = 0)
{
    std::string out;
    for (size_t i = first; i < first + count; ++i)
        out += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    return out;
}

// One row of the table: a null mRefusal means that the body has to pass, and mName is printed when
// the row fails.
struct BoundsCase
{
    const char* mName;
    std::string mBody;
    const char* mRefusal;
};

TEST(RequestBoundsTest, CountsWhatTheRuntimeWouldRead)
{
    // Bounds are tried on both sides: 256 attributes pass and 257 do not. Declarations count while
    // their element is open: nested elements reach 40 + 40 = 80, over 64, while 100 siblings
    // declare 4000 but hold only 40 at a time. Ids and references share one count, so 5000 of each
    // just pass. The last row has 200 attributes, under the attribute bound, and is still refused:
    // names written with character references count against the 64 declarations.
    const std::vector<BoundsCase> cases = {
        {"256 attributes", "<e" + Attributes(256) + "/>", nullptr},
        {"257 attributes", "<e" + Attributes(257) + "/>", GssRequestBounds::kTooManyAttributes},
        {"attributes without values", "<e" + Repeat(" a", 300) + ">", GssRequestBounds::kTooManyAttributes},
        {"64 declarations", "<e" + Declarations(64) + "/>", nullptr},
        {"65 declarations", "<e" + Declarations(65) + "/>", GssRequestBounds::kTooManyNamespaces},
        {"declarations of nested elements add up",
         "<e" + Declarations(40) + "><f" + Declarations(40, 40) + "/></e>",
         GssRequestBounds::kTooManyNamespaces},
        {"declarations of siblings do not", "<r>" + Repeat("<e" + Declarations(40) + "></e>", 100) + "</r>",
         nullptr},
        {"default namespace on every item", "<r>" + Repeat("<i xmlns=\"\">x</i>", 5000) + "</r>", nullptr},
        {"10000 ids and references",
         "<r>" + Repeat("<i id=\"x\"/>", 5000) + Repeat("<i href=\"#x\"/>", 5000) + "</r>", nullptr},
        {"10001 ids and references", "<r>" + Repeat("<i SOAP-ENC:ref=\"x\"/>", 10001) + "</r>",
         GssRequestBounds::kTooManyIds},
        {"200000 elements", Repeat("<i/>", 200000), nullptr},
        {"200001 elements", Repeat("<i/>", 200001), GssRequestBounds::kTooManyElements},
        {"blanks after the angle bracket", Repeat("<  i/>", 200001), GssRequestBounds::kTooManyElements},
        // A quoted value hides what it holds, also '>' and '<'.
        {"attributes inside a value", "<e a='" + Attributes(300) + " > <x'/>", nullptr},
        {"the value's end is its own quote", "<e a='\"'" + Attributes(300) + "/>",
         GssRequestBounds::kTooManyAttributes},
        {"unquoted values", "<e" + Repeat(" a=b", 300) + ">", GssRequestBounds::kTooManyAttributes},
        // Comments and CDATA vanish even inside a tag, quotes in them too.
        {"a comment inside a tag", "<e <!-- \" -->" + Attributes(300) + "/>",
         GssRequestBounds::kTooManyAttributes},
        {"a comment inside a value", "<e a=\"<!-- \" -->\"" + Attributes(300) + "/>",
         GssRequestBounds::kTooManyAttributes},
        {"a CDATA section inside a tag", "<e <![CDATA[\"]]>" + Attributes(300) + "/>",
         GssRequestBounds::kTooManyAttributes},
        {"a processing instruction", "<?xml version=\"1.0\"?><e" + Attributes(257) + "/>",
         GssRequestBounds::kTooManyAttributes},
        {"markup in a CDATA section is text", "<e><![CDATA[" + Repeat("<i/>", 200001) + "]]></e>", nullptr},
        {"markup in a comment is text", "<e><!--" + Repeat("<i/>", 200001) + "--></e>", nullptr},
        {"references in a name", "<e" + Repeat(" &#105;d=\"x\"", 200) + "/>",
         GssRequestBounds::kTooManyNamespaces},
    };
    for (const BoundsCase& row : cases)
    {
        const char* refusal = Check(row.mBody);
        // Null is spelled as "(none)" on both sides, so that a failing row prints a readable word
        // whether the refusal was missing or unexpected.
        EXPECT_STREQ(row.mRefusal == nullptr ? "(none)" : row.mRefusal,
                     refusal == nullptr ? "(none)" : refusal)
            << row.mName;
    }
}

TEST(RequestBoundsTest, OrdinaryLargeRequestsPass)
{
    // Hex-encoded content of 8 MiB and a group of 20000 members.
    const std::string hex = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                            "<SOAP-ENV:Body><ns:Put xmlns:ns=\"urn:x\"><data>" +
                            std::string(8u << 20, 'A') +
                            "</data></ns:Put></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // The 8388608 characters of text between the tags count towards none of the bounds; only the
    // markup does.
    EXPECT_EQ(nullptr, Check(hex));
    const std::string group =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
        "<ns:UpdateGroupInfo xmlns:ns=\"urn:x\"><mIncludeUsers>" +
        Repeat("<item xsi:type=\"xsd:string\">someone@example</item>", 20000) +
        "</mIncludeUsers></ns:UpdateGroupInfo></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // The 20000 items carry one xsi:type each, far more than 256 in all, and pass because
    // attributes are counted for each element by itself. The elements add up over the request but
    // stay well below 200000.
    EXPECT_EQ(nullptr, Check(group));
}

TEST(RequestBoundsTest, ChunksAreReadAsOneBody)
{
    // The name "id" split over two chunks still counts.
    const std::string body = "<r>" + Repeat("<i id=\"x\"/>", 10001) + "</r>";
    // The split falls between the two letters of the first "id": the first part is the 7
    // characters "<r><i i" and the second begins with "d=". A check that started afresh at each
    // piece would miss this id and count only 10000, which is allowed.
    const size_t split = body.find("id=") + 1;
    std::string request = std::string(kHead);
    Pieces pieces;
    for (const std::string& part : {body.substr(0, split), body.substr(split)})
    {
        char size[32];
        // A chunk starts with its length in hexadecimal and a line end, so the first one, of 7
        // bytes, starts with "7\r\n".
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        request += size;
        // The offset is taken after the size line is appended and before the data is, so the piece
        // covers the data alone, without the size line or the line end after it.
        pieces.emplace_back(request.size(), part.size());
        request += part + "\r\n";
    }
    // The chunk of length zero ends the body. It gets no piece, as it holds no data.
    request += "0\r\n\r\n";
    EXPECT_STREQ(GssRequestBounds::kTooManyIds, GssRequestBounds::Check(request, pieces, "text/xml"));
}

TEST(RequestBoundsTest, AttachmentsAreRefused)
{
    const std::string envelope = "<e/>";
    // Either the content type or the start of the body is enough for a refusal. These two are told
    // by the type, although the body is a plain envelope.
    EXPECT_STREQ(GssRequestBounds::kAttachmentsRefused,
                 Check(envelope, "multipart/related; boundary=\"x\"; type=\"text/xml\""));
    EXPECT_STREQ(GssRequestBounds::kAttachmentsRefused, Check(envelope, "application/dime"));
    // Here the content type still says text/xml, and the first bytes of the body decide: a MIME
    // boundary line in this case, two binary bytes in the next.
    EXPECT_STREQ(GssRequestBounds::kAttachmentsRefused,
                 Check("--x\r\nContent-ID: <a \">\r\n\r\n" + envelope));
    EXPECT_STREQ(GssRequestBounds::kAttachmentsRefused, Check(std::string("\x0c\x20", 2) + envelope));
    // A parameter after text/xml does not make the type a foreign one.
    EXPECT_EQ(nullptr, Check(envelope, "text/xml; charset=utf-8"));
}

// The test service, with a call that waits until the test lets it go.
std::mutex gLock;
std::condition_variable gChanged;
// gLock guards both flags, and gChanged is notified when either is set. Slow sets gEntered to tell
// the test that it is running, and Release sets gReleased to let it go. They are globals because
// copy() makes service objects the test has no hold of.
bool gEntered = false;
bool gReleased = false;

class EchoService : public GssTestSoap::EchoService
{
public:
    // The new object takes over nothing from this one, which is enough as the service has no
    // members of its own. The caller gets it as a plain pointer.
    GssTestSoap::EchoService* copy() override { return new EchoService(); }
    int Echo(const std::string& inText, std::string& outText) override
    {
        // The answer is the length and not the text, so that a request of 4 MiB can be checked by
        // a short reply.
        outText = std::to_string(inText.size());
        return SOAP_OK;
    }
    int Slow(int inTag, int& outTag) override
    {
        std::unique_lock<std::mutex> lock(gLock);
        gEntered = true;
        gChanged.notify_all();
        // The wait gives up gLock while it sleeps, without which Release could not set the flag.
        // The predicate also covers a release that came before the wait. After 60 seconds the call
        // answers anyway, so that a failed test does not hold the server for good.
        gChanged.wait_for(lock, 60s, [] { return gReleased; });
        outTag = inTag;
        return SOAP_OK;
    }
};

using TestServer = GssSoapServer<EchoService>;

class RequestBoundsServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework and the messages are set up before the server that relies on them;
        // TearDown goes the other way round and ends the framework last.
        GBasicFramework::Initialize();
        RegisterSoapServerMessages();
        GRangeList ports;
        ports.Add(PortHolder::FreeTcpPort());
        mServer = std::make_unique<TestServer>("Test", "", GString("127.0.0.1"), ports);
        mServer->Start();
        std::lock_guard<std::mutex> lock(gLock);
        // The TearDown of the test before leaves gReleased true, and Slow would then return at
        // once instead of getting stuck. The reset comes before the first request is sent.
        gEntered = gReleased = false;
    }
    void TearDown() override
    {
        // A call still waiting in Slow is let go before the server is destroyed, so that the
        // destruction does not have to wait for it.
        Release();
        mServer.reset();
        GBasicFramework::Terminate();
    }

    // Sends the content as one SOAP request over loopback and returns the answer as text. The
    // prefix ns, which the bodies use, is bound to the namespace given here.
    std::string Ask(const std::string& bodyContent)
    {
        return soaptest::Exchange(mServer->GetPort(),
                                  soaptest::MakeSoapRequest(bodyContent, "urn:quarlex-test-echo", "ns"));
    }
    static void Release()
    {
        std::lock_guard<std::mutex> lock(gLock);
        gReleased = true;
        gChanged.notify_all();
    }

    std::unique_ptr<TestServer> mServer;
};

std::string Fault(const char* text)
{
    return std::string("<faultstring>") + text + "</faultstring>";
}

TEST_F(RequestBoundsServerTest, RequestsPastTheBoundsGetAClientFault)
{
    // Each of these held a worker for seconds to minutes in the runtime's
    // parser.
    struct Row
    {
        std::string mBody;
        const char* mRefusal;
    };
    // Each row passes one bound by far and keeps within the others: the last has 100000 elements,
    // which is under 200000, so that its references are what gets it refused.
    const Row rows[] = {
        {"<ns:Echo" + Attributes(20000) + "><inText>x</inText></ns:Echo>",
         GssRequestBounds::kTooManyAttributes},
        {"<ns:Echo" + Declarations(20000) + "><inText>x</inText></ns:Echo>",
         GssRequestBounds::kTooManyNamespaces},
        {"<ns:Echo><inText>x</inText>" + Repeat("<x href=\"#a\"/>", 100000) + "</ns:Echo>",
         GssRequestBounds::kTooManyIds},
    };
    for (const Row& row : rows)
    {
        const std::string answer = Ask(row.mBody);
        EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>")) << answer;
        EXPECT_NE(std::string::npos, answer.find(Fault(row.mRefusal))) << answer;
    }
    // Within the bounds the request is served, a large one too.
    const std::string answer = Ask("<ns:Echo><inText>" + std::string(4u << 20, 'F') + "</inText></ns:Echo>");
    // 4 << 20 is 4194304, the length that Echo gives back. Only the start of the answer is printed
    // on a failure.
    EXPECT_NE(std::string::npos, answer.find("<outText>4194304</outText>")) << answer.substr(0, 2000);
}

TEST_F(RequestBoundsServerTest, StopEndsWithinItsBoundWhileARequestIsStuck)
{
    // The port is read before the thread starts and captured by value, since GetPort gives -1 once
    // the server has stopped.
    const int port = mServer->GetPort();
    std::thread asker(
        [port]
        {
            (void)soaptest::Exchange(port, soaptest::MakeSoapRequest("<ns:Slow><inTag>1</inTag></ns:Slow>",
                                                                     "urn:quarlex-test-echo", "ns"));
        });
    {
        std::unique_lock<std::mutex> lock(gLock);
        // Waits until the request is inside Slow. Stopping earlier could find no request at work,
        // and the test would prove nothing about a stuck one.
        ASSERT_TRUE(gChanged.wait_for(lock, 30s, [] { return gEntered; }));
    }
    mServer->SetStopBound(200ms);
    // Stop runs on another thread so that the test can give up on it after 20 seconds, a wide
    // margin over the bound of 200 ms, instead of hanging with it.
    auto stopped = std::async(std::launch::async, [this] { return mServer->Stop(); });
    const bool returned = stopped.wait_for(20s) == std::future_status::ready;
    // Whether Stop came back is noted before this line, while Slow was still stuck. The release
    // has to come before get() and join(), which would otherwise wait for the stuck call.
    Release();
    EXPECT_TRUE(returned);
    // Stop is expected to give 1 here, with the one Slow call still at work when its bound ran
    // out.
    EXPECT_EQ(1, stopped.get());
    asker.join();
    EXPECT_EQ(-1, mServer->GetPort());
}

TEST_F(RequestBoundsServerTest, TheOwnersStopEndsTheProcessWhenARequestStaysStuck)
{
    // In this style the child process runs the test program anew up to the statement, so it has a
    // server started by its own SetUp. A plain fork would copy only the calling thread and leave
    // the server's threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells how the child ended: 3 when Slow was not entered within 30 seconds, 4
    // when StopOrEndProcess returned in spite of the stuck request. Only 0, from StopOrEndProcess
    // ending the process itself, passes. The empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            const int port = mServer->GetPort();
            std::thread(
                [port]
                {
                    (void)soaptest::Exchange(port,
                                             soaptest::MakeSoapRequest("<ns:Slow><inTag>1</inTag></ns:Slow>",
                                                                       "urn:quarlex-test-echo", "ns"));
                })
                .detach();
            {
                std::unique_lock<std::mutex> lock(gLock);
                if (!gChanged.wait_for(lock, 30s, [] { return gEntered; }))
                    std::_Exit(3);
            }
            mServer->SetStopBound(200ms);
            mServer->StopOrEndProcess();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    // Without a stuck request it returns.
    mServer->StopOrEndProcess();
    // The stuck call existed in the child process only, so this server was idle and its stop
    // returns in the usual way.
    EXPECT_EQ(-1, mServer->GetPort());
}
} // namespace
