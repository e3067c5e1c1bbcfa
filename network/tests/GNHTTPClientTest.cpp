// The HTTP client against the Python peer on 127.0.0.1.

#include "foundation/core/GProgressor.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/component/GNFactory.h"
#include "network/front/GNFront.h"
#include "network/errors/GNException.h"
#include "network/http/GNHTTPImp.h"
#include "network/component/GNKitText.h"
#include "support/HTTPPeer.h"
#include "support/LoopbackSocket.h"
#include "support/NetworkTestSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

#include <gtest/gtest.h>

using namespace network_test;

namespace
{
// Message IDs of the exceptions that the tests below provoke, in the form ThrownID returns them.
constexpr int kCanceled = 10111016;
constexpr int kTimedOut = 10111010;
constexpr int kRefused = 10111088;
constexpr int kHTTPError = 10111145;
constexpr int kCertificate = 10111198;

GString Text(const std::string& utf8)
{
    return ToGString(utf8, GUTF8Encoding::GetInstance());
}

// The table keeps the order of the list, which decides the order in which the parameters are sent.
GTable<GBufferPair> Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    GTable<GBufferPair> table;
    for (const auto& pair : pairs)
        table.Append(GBufferPair{GBuffer(pair.first), GBuffer(pair.second)});
    return table;
}

// The message ID the call throws; 0 when it throws nothing.
template <class Call> int ThrownID(Call&& call, std::string* argument = nullptr)
{
    try
    {
        call();
    }
    catch (const GNException& e)
    {
        // The argument is written only when the exception carries one. Otherwise the caller's
        // string keeps its old content, so a string used twice has to be cleared in between.
        if (argument != nullptr && e.GetArguments().GetCount() > 0)
            *argument = Utf8(e.GetArguments()[0]);
        return e.GetMessageID();
    }
    return 0;
}

// A TCP port on 127.0.0.1 that is bound but never listens: connections to it are refused.
class RefusingPort
{
public:
    RefusingPort()
    {
        // The close-on-exec flag keeps the socket out of child processes, which could otherwise
        // hold the port after this object is gone.
        mFD = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port in the zeroed address is 0, so the system picks a free one and getsockname
        // reads it back. If either call fails, mPort stays 0, and the tests check for that before
        // using it.
        if (bind(mFD, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(mFD, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            mPort = ntohs(address.sin_port);
    }
    // The port stays taken only as long as this object lives, so it has to outlive the request
    // that should be refused.
    ~RefusingPort() { close(mFD); }
    int Port() const { return mPort; }

private:
    int mFD = -1;
    int mPort = 0;
};

// Tells when the first body bytes arrived.
class ArrivalProgress : public GProgressor
{
public:
    void ValueChanged() override { mArrived = GetValue() > 0; }
    // Atomic because the thread that runs the request writes it while the aborting thread polls
    // it.
    std::atomic<bool> mArrived{false};
};

// Gives each test its own running layer, peer, scratch folder and client. Settings made on the
// client stay in force between the requests of one test and are gone in the next.
class GNHTTPClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the peer and the client without checking them again.
        ASSERT_NE(0, mPeer.Port());
        mClient.reset(GNGetFactory()->NewHTTP(false, 0));
        ASSERT_NE(nullptr, mClient);
    }

    // Replaces the client's URL and returns the body held in memory. A GNException passes through
    // to the caller, which is why failing requests are wrapped in ThrownID.
    std::string Get(const std::string& path)
    {
        mClient->SetURL(Text(mPeer.URL(path)));
        GBuffer response;
        mClient->Get(response, nullptr);
        return Bytes(response);
    }

    // Can be called after a request that threw, since the client keeps the last status. With no
    // status to read, it fails the test and returns 0.
    int StatusCode()
    {
        GString version;
        GString reason;
        int code = 0;
        EXPECT_TRUE(mClient->GetStatus(version, code, reason));
        return code;
    }

    // The order of these members matters. They are destroyed from last to first, so the client
    // goes while the peer and the layer are still up, and the layer stops last.
    NetworkScope mScope;
    HTTPPeer mPeer;
    ScratchFolder mFolder;
    std::unique_ptr<GNHTTPImp> mClient;
};
} // namespace

TEST_F(GNHTTPClientTest, QueryParametersJoinTheURL)
{
    // The separator depends on the path: one that ends in "&" gets none, one with a query gets
    // "&", and one without gets "?". With no parameters the path stays as it is.
    const struct
    {
        const char* mPath;
        bool mWithParameters;
        const char* mSeen;
    } cases[] = {
        {"/echo?a=1&", true, "GET /echo?a=1&b=2"},
        {"/echo?a=1", true, "GET /echo?a=1&b=2"},
        {"/echo", true, "GET /echo?b=2"},
        {"/echo", false, "GET /echo"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mPath);
        // The client is reused from case to case, so the last one needs the empty table to drop
        // the b=2 set before it.
        mClient->SetQueryParameters(c.mWithParameters ? Pairs({{"b", "2"}}) : GTable<GBufferPair>());
        const std::string seen = Get(c.mPath);
        // The answer of /echo begins with the request line as the peer received it, so the text
        // before the first line break shows the URL that was really sent.
        EXPECT_EQ(c.mSeen, seen.substr(0, seen.find("\r\n")));
    }
}

TEST_F(GNHTTPClientTest, StatusOfTheLastAnswer)
{
    GString version("unset");
    GString reason("unset");
    int code = 0;
    EXPECT_FALSE(mClient->GetStatus(version, code, reason));
    EXPECT_EQ(0, mClient->GetResponseHeaderCount());
    Get("/echo");
    ASSERT_TRUE(mClient->GetStatus(version, code, reason));
    // The version is read as a number and written with six decimals, so HTTP/1.1 comes back as
    // "1.100000".
    EXPECT_EQ("1.100000", Utf8(version));
    EXPECT_EQ(200, code);
    EXPECT_EQ("OK", Utf8(reason));
}

TEST_F(GNHTTPClientTest, VerbsReachThePeer)
{
    mClient->SetURL(Text(mPeer.URL("/echo")));
    GBuffer response;
    mClient->Delete(response, nullptr);
    EXPECT_EQ(0u, Bytes(response).find("DELETE /echo"));
    mClient->SetPostData(GBuffer("put body"), GBuffer("text/plain"));
    mClient->Put(response, nullptr);
    // The same buffer held the answer to DELETE. Finding PUT at position 0 shows that a request
    // replaces the old content and doesn't append to it.
    EXPECT_EQ(0u, Bytes(response).find("PUT /echo"));
    EXPECT_NE(std::string::npos, Bytes(response).find("Content-Type: text/plain"));
    EXPECT_NE(std::string::npos, Bytes(response).find("put body"));
    mClient->Head(nullptr);
    EXPECT_EQ(200, StatusCode());
}

TEST_F(GNHTTPClientTest, ErrorPageGoesIntoTheDownloadFile)
{
    const std::string file = mFolder / "download";
    mClient->SetDownloadFile(GPathName(Text(file)));
    // The error status throws, but the page that came with it is complete, so the file keeps all
    // 300 bytes and the status can still be read.
    EXPECT_EQ(kHTTPError, ThrownID([&] { Get("/status?code=404&size=300"); }));
    EXPECT_EQ(std::string(300, 'e'), ReadWholeFile(file));
    EXPECT_EQ(404, StatusCode());
}

TEST_F(GNHTTPClientTest, BasicAuthentication)
{
    mClient->SetAuthorization(0, GBuffer());
    mClient->SetUser(Text("user"));
    mClient->SetPassword(Text("wrong"));
    EXPECT_EQ(kHTTPError, ThrownID([&] { Get("/auth"); }));
    EXPECT_EQ(401, StatusCode());
    GTable<GString> messages;
    mClient->GetMessages(messages);
    // The messages kept by the client must not give away the password, even after a login that
    // failed.
    for (const GString& message : messages)
        EXPECT_EQ(std::string::npos, Utf8(message).find("wrong"));
    mClient->SetPassword(Text("secret"));
    EXPECT_EQ("welcome", Get("/auth"));
}

TEST_F(GNHTTPClientTest, RefusedConnection)
{
    RefusingPort refusing;
    ASSERT_NE(0, refusing.Port());
    mClient->SetURL(Text("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/"));
    GBuffer response;
    EXPECT_EQ(kRefused, ThrownID([&] { mClient->Get(response, nullptr); }));
}

TEST_F(GNHTTPClientTest, StalledAnswerTimesOut)
{
    // The peer begins an answer and then falls silent, so without a timeout nothing on its side
    // would end this request.
    mClient->SetTimeout(1);
    EXPECT_EQ(kTimedOut, ThrownID([&] { Get("/stall"); }));
}

TEST_F(GNHTTPClientTest, AbortFromAnotherThread)
{
    ArrivalProgress progress;
    // The progress needs a range, so that its value can rise above 0 when bytes arrive; mArrived
    // depends on that.
    progress.SetMaximum(1000);
    std::thread aborter(
        [&]
        {
            // Once the stalled answer's first bytes are in, the request is waiting.
            if (WaitFor([&] { return progress.mArrived.load(); }))
                mClient->Abort();
        });
    mClient->SetURL(Text(mPeer.URL("/stall")));
    GBuffer response;
    // The request blocks here until the other thread aborts it. The result is checked only after
    // the join, so the thread is finished before progress and the client go away.
    const int thrown = ThrownID([&] { mClient->Get(response, &progress); });
    aborter.join();
    EXPECT_EQ(kCanceled, thrown);
}

TEST_F(GNHTTPClientTest, ChunkSizeChoosesTheBodyFraming)
{
    mClient->SetURL(Text(mPeer.URL("/echo")));
    mClient->SetPostData(GBuffer("hello chunked world"), GBuffer("text/plain"));
    GBuffer response;
    // A chunk size above 0 selects chunked framing. With 0 the length is sent up front, here 19
    // for "hello chunked world".
    mClient->SetChunkSize(4);
    mClient->Put(response, nullptr);
    EXPECT_NE(std::string::npos, Bytes(response).find("Transfer-Encoding: chunked"));
    EXPECT_NE(std::string::npos, Bytes(response).find("hello chunked world"));
    mClient->SetChunkSize(0);
    // The body isn't set again: post data stays with the client after a request and is sent a
    // second time.
    mClient->Put(response, nullptr);
    EXPECT_EQ(std::string::npos, Bytes(response).find("Transfer-Encoding"));
    EXPECT_NE(std::string::npos, Bytes(response).find("Content-Length: 19"));
}

TEST_F(GNHTTPClientTest, ClearPostDataKeepsQueryParameters)
{
    // Query parameters and form fields are kept apart. ClearPostData drops a=1, while b=2 still
    // reaches the URL.
    mClient->SetQueryParameters(Pairs({{"b", "2"}}));
    mClient->SetFormFields(Pairs({{"a", "1"}}));
    mClient->ClearPostData();
    const std::string seen = Get("/echo");
    EXPECT_EQ("GET /echo?b=2", seen.substr(0, seen.find("\r\n")));
}

TEST_F(GNHTTPClientTest, LargeAnswerWithDownloadFile)
{
    // 6 MiB is 6291456 bytes, above the 5242880 (5 MiB) that are kept in memory. The response ends
    // there without an error, and the last 1048576 bytes are found only in the file.
    const size_t size = 6 * 1024 * 1024;
    const std::string file = mFolder / "large";
    mClient->SetDownloadFile(GPathName(Text(file)));
    const std::string body = Get("/bytes?size=" + std::to_string(size));
    EXPECT_EQ(5242880u, body.size());
    EXPECT_EQ(PatternBytes(5242880), body);
    EXPECT_EQ(PatternBytes(size), ReadWholeFile(file));
}

TEST_F(GNHTTPClientTest, BodyCutOffLeavesNoFile)
{
    const std::string file = mFolder / "cut";
    mClient->SetDownloadFile(GPathName(Text(file)));
    // The peer breaks off before the announced body is complete. Unlike a complete error page, a
    // partial body must not stay behind as a file.
    EXPECT_NE(0, ThrownID([&] { Get("/cut?size=1000"); }));
    EXPECT_FALSE(FileExists(file));
}

TEST_F(GNHTTPClientTest, TenRedirectsFollowedTheEleventhRefused)
{
    mClient->SetFollowRedirects(true);
    EXPECT_EQ("done", Get("/redirect?n=10"));
    EXPECT_EQ(200, StatusCode());
    // After ten redirects the client stops and hands over the eleventh 302 as an ordinary answer
    // with an empty body. It doesn't throw; an exception would fail the test here.
    EXPECT_EQ("", Get("/redirect?n=11"));
    EXPECT_EQ(302, StatusCode());
    mClient->SetFollowRedirects(false);
    Get("/redirect?n=1");
    EXPECT_EQ(302, StatusCode());
}

TEST_F(GNHTTPClientTest, RepeatedHeadersKeepTheirOrder)
{
    Get("/dup");
    std::vector<std::string> values;
    // Headers are read by index because a name can occur more than once; a lookup by name could
    // not show both values or their order.
    for (int i = 0; i < mClient->GetResponseHeaderCount(); ++i)
    {
        GBuffer name;
        GBuffer value;
        mClient->GetResponseHeaderName(i, name);
        mClient->GetResponseHeaderValue(i, value);
        if (Bytes(name) == "X-Dup")
            values.push_back(Bytes(value));
    }
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), values);
    GBuffer untouched("kept");
    // The count is one past the last valid index. Such a call must leave the caller's buffer as it
    // was.
    mClient->GetResponseHeaderName(mClient->GetResponseHeaderCount(), untouched);
    EXPECT_EQ("kept", Bytes(untouched));
}

TEST_F(GNHTTPClientTest, ServerCertificatesAreVerified)
{
    TestCertificates certificates;
    ASSERT_TRUE(certificates.IsValid());
    HTTPPeer good({"--cert", certificates.File("good.pem"), "--key", certificates.File("good.key")});
    HTTPPeer wrongName({"--cert", certificates.File("wrong.pem"), "--key", certificates.File("wrong.key")});
    ASSERT_NE(0, good.Port());
    ASSERT_NE(0, wrongName.Port());

    // Makes the test's own authority the trusted one, so the first request must succeed. This
    // shows that the two failures below come from the certificate checks and not from TLS as such.
    setenv("SSL_CERT_FILE", certificates.File("ca.pem").c_str(), 1);
    mClient->SetURL(Text(good.URL("/echo", "https")));
    GBuffer response;
    mClient->Get(response, nullptr);
    EXPECT_EQ(200, StatusCode());

    std::string status;
    mClient->SetURL(Text(wrongName.URL("/echo", "https")));
    EXPECT_EQ(kCertificate, ThrownID([&] { mClient->Get(response, nullptr); }, &status));
    EXPECT_FALSE(status.empty());

    // The client and the peer are those of the request that succeeded; only the trusted authority
    // differs. An earlier success must not carry over to this request.
    setenv("SSL_CERT_FILE", certificates.File("other.pem").c_str(), 1);
    // ThrownID leaves the string alone when an exception has no argument, so the text of the
    // previous failure has to go first.
    status.clear();
    mClient->SetURL(Text(good.URL("/echo", "https")));
    EXPECT_EQ(kCertificate, ThrownID([&] { mClient->Get(response, nullptr); }, &status));
    EXPECT_NE(std::string::npos, status.find("issuer")) << status;
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    unsetenv("SSL_CERT_FILE");
}

TEST_F(GNHTTPClientTest, GetToFileKeepsTheExceptionAndTheDownloadFile)
{
    const std::string kept = mFolder / "kept";
    const std::string other = mFolder / "other";
    mClient->SetDownloadFile(GPathName(Text(kept)));
    mClient->SetURL(Text(mPeer.URL("/status?code=404&size=5")));
    try
    {
        // The file named here counts for this one call only. The download file set before must be
        // back in force afterwards, even though the call ends with an exception.
        mClient->GetToFile(GPathName(Text(other)), nullptr);
        FAIL() << "no exception";
    }
    catch (const GNException& e)
    {
        EXPECT_EQ(kHTTPError, e.GetMessageID());
    }
    EXPECT_EQ("eeeee", ReadWholeFile(other));
    Get("/bytes?size=10");
    EXPECT_EQ(PatternBytes(10), ReadWholeFile(kept));
}

TEST_F(GNHTTPClientTest, NoProxyMeansNoneFromTheEnvironment)
{
    RefusingPort refusing;
    // Nothing accepts connections at this address. If the client took a proxy from the
    // environment, the request would be refused and Get would throw.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(refusing.Port());
    setenv("http_proxy", proxy.c_str(), 1);
    setenv("HTTP_PROXY", proxy.c_str(), 1);
    setenv("ALL_PROXY", proxy.c_str(), 1);
    const std::string answer = Get("/echo");
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    unsetenv("ALL_PROXY");
    EXPECT_EQ(0u, answer.find("GET /echo"));
}

TEST_F(GNHTTPClientTest, CredentialsStayWithTheirOrigin)
{
    // A second peer on the same host but another port, which is enough to make it a different
    // origin.
    HTTPPeer elsewhere;
    ASSERT_NE(0, elsewhere.Port());
    mClient->SetFollowRedirects(true);
    mClient->SetAuthorization(2, GBuffer("Bearer secret-token"));
    const std::string same = Get("/goto?to=/echo");
    EXPECT_NE(std::string::npos, same.find("Authorization: Bearer secret-token")) << same;
    // A redirect to another origin carries no Authorization value.
    const std::string other = Get("/goto?to=" + elsewhere.URL("/echo"));
    // Shows first that the redirect was followed to the other peer. Otherwise a missing
    // Authorization header would prove nothing.
    EXPECT_EQ(0u, other.find("GET /echo")) << other;
    EXPECT_EQ(std::string::npos, other.find("Authorization")) << other;
}
