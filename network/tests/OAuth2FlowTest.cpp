// The OAuth 2 client through whole flows: a stand-in authorisation server
// on 127.0.0.1 and a test browser that follows the redirect itself.

#include "foundation/tests/support/EnvironmentScope.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/front/GNFront.h"
#include "network/front/GNIPWorksFactory.h"
#include "network/errors/GNException.h"
#include "network/oauth/GNOAuth2Imp.h"
#include "network/tests/support/ChildPeer.h"
#include "network/tests/support/NetworkTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

using network_test::ChildPeer;
using network_test::PeerScript;
using network_test::Utf8;

namespace
{
// The message IDs that the flows' failures carry, in the form FailureOf returns them.
constexpr int kMsgTimedOut = 10111010;
constexpr int kMsgCanceled = 10111016;
constexpr int kMsgNoAuthorizationEndpoint = 10111211;
constexpr int kMsgNoClientId = 10111212;
constexpr int kMsgInsecureTokenEndpoint = 10111216;
constexpr int kMsgNoTokenEndpoint = 10111219;
constexpr int kMsgAuthorizationFailed = 10111220;
constexpr int kMsgInvalidOAuthData = 10111221;
// Token expiry is measured in microseconds. One hour is 3600 * 1000000 = 3,600,000,000, more than
// a 32-bit int can hold, hence the 64-bit type.
constexpr int64_t kSecond = 1000000;
// SetCase writes the ID and the secret into the server's case and NewClient gives them to the
// client, so both sides agree by using the same constants.
constexpr const char* kClientId = "client-1";
constexpr const char* kSecret = "s3cret-value";

// No value means that the file could not be opened; an empty file gives an empty string. The tests
// rely on the difference to tell that the browser left no record.
std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Polls for a file another process writes whole (by renaming), with a bound.
std::optional<std::string> WaitForFile(const std::string& path,
                                       std::chrono::seconds bound = std::chrono::seconds(30))
{
    // The steady clock is used so that a change of the system time can neither shorten nor stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (std::optional<std::string> text = ReadFile(path))
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is ready for other processes on return. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// The server runs as a child process and takes its behaviour from case.json, while the browser is
// a script found through BROWSER. What the browser saw comes back in the record file. The order of
// the members matters: mScratch is made before the server and the scopes, whose paths lie in it,
// and is destroyed after them.
class OAuth2FlowTest : public ::testing::Test
{
protected:
    OAuth2FlowTest()
        : mServer({network_test::kPython, PeerScript("oauth_server.py"), mScratch / "case.json"}),
          mBrowserScope("BROWSER", mScratch / "browser.sh"),
          mRecordScope("TEST_BROWSER_RECORD", mScratch / "record")
    {
        // The script passes its arguments on unchanged; the quotes around $@ keep a URL with
        // special characters in one piece.
        WriteFile(mScratch / "browser.sh", std::string("#!/bin/sh\nexec ") + network_test::kPython + " " +
                                               PeerScript("browser.py") + " \"$@\"\n");
        // A file written through ofstream gets no execute permission, which the script needs to be
        // started as a program.
        chmod((mScratch / "browser.sh").c_str(), 0755);
        SetCase(R"({"answer":"{}"})");
        // The case file is written before the port is awaited, so the server has a case from the
        // first request on.
        mPort = mServer.ReadPort();
    }

    // The check is here and not in the constructor because a fatal failure in SetUp keeps the test
    // body from running.
    void SetUp() override { ASSERT_NE(0, mPort); }

    // The case's JSON object, to which the client's members are added.
    void SetCase(const std::string& object)
    {
        std::string json = object;
        // The members go in right after the opening brace and end with a comma, so object must
        // start with { and hold at least one member. {"answer":"{}"} becomes
        // {"client_id":"client-1", then the secret and the scope, then "answer":"{}"}.
        json.insert(1, std::string(R"("client_id":")") + kClientId + R"(","client_secret":")" + kSecret +
                           R"(","scope":"read",)");
        WriteFile(mScratch / "case.json", json);
    }

    std::string Endpoint(const char* path) const
    {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

    std::unique_ptr<GNOAuth2Imp> NewClient(const std::string& authorize, const std::string& token,
                                           const char* clientId = kClientId)
    {
        // NewOAuth2 is called on the concrete class, so the factory in use has to be a
        // GNIPWorksFactory.
        auto* factory = dynamic_cast<GNIPWorksFactory*>(GNGetFactory());
        EXPECT_NE(nullptr, factory);
        std::unique_ptr<GNOAuth2Imp> client =
            factory->NewOAuth2(GString::FromUTF8(authorize.c_str()), GString::FromUTF8(token.c_str()),
                               GString(clientId), GString(kSecret));
        // A bound for flows whose browser does not answer. The time-out test replaces it with a
        // shorter one.
        client->SetBrowserResponseTimeout(60);
        return client;
    }

    std::unique_ptr<GNOAuth2Imp> NewClient() { return NewClient(Endpoint("/authorize"), Endpoint("/token")); }

    // Turns a failure into its message ID, with 0 for a call that returned normally. Exceptions of
    // other types pass through and fail the test.
    template <class Call> int FailureOf(Call&& call)
    {
        try
        {
            call();
        }
        catch (const GNException& e)
        {
            return e.GetMessage().GetStringID();
        }
        return 0;
    }

    // Waits, because the browser is a process of its own and may write its record after Authorize
    // has returned. For an answered redirect the record is the status, a line break and the page,
    // such as "200" followed by the HTML.
    std::optional<std::string> BrowserRecord() { return WaitForFile(mScratch / "record"); }

    network_test::NetworkScope mNetwork;
    ScratchFolder mScratch;
    ChildPeer mServer;
    EnvironmentScope mBrowserScope;
    EnvironmentScope mRecordScope;
    int mPort = 0;
};

TEST_F(OAuth2FlowTest, AuthorizeExchangesTheCodeAndShowsTheSuccessPage)
{
    // The answer is JSON text inside a JSON string, so its quotes are escaped once more.
    SetCase(R"({"answer":"{\"access_token\":\"tok-123\",\"token_type\":\"bearer\",\"expires_in\":3600,)"
            R"(\"refresh_token\":\"ref-9\"}"})");
    std::unique_ptr<GNOAuth2Imp> client = NewClient();
    client->SetSuccessPageHTML(GString::FromUTF8("<p>Erledigt ✓</p>"));
    std::string log;
    client->SetLogFunction([&](const GString& line) { log += Utf8(line) + "\n"; });

    // The client takes its time somewhere between the two readings, so the expiry must lie between
    // before + 3600 s and after + 3600 s, however slow the machine is.
    const int64_t before = GNOAuth2Now();
    const GNOAuth2Token token = client->Authorize(GString("read"));
    const int64_t after = GNOAuth2Now();

    EXPECT_EQ("tok-123", Utf8(token.mAccessToken));
    // The server sent "bearer" in lower case; the client gives it back capitalised.
    EXPECT_EQ("Bearer", Utf8(token.mTokenType));
    EXPECT_EQ("ref-9", Utf8(token.mRefreshToken));
    // The answer names no scope, so the token carries the one that was asked for.
    EXPECT_EQ("read", Utf8(token.mScope));
    EXPECT_GE(token.mExpiry, before + 3600 * kSecond);
    EXPECT_LE(token.mExpiry, after + 3600 * kSecond);
    EXPECT_EQ("200\n<p>Erledigt ✓</p>", BrowserRecord().value_or("none"));

    // The whole flow at the highest log level: no code, verifier, secret or token.
    EXPECT_NE(std::string::npos,
              log.find("(Info) Authorization successful, will now try to get an access token..."));
    EXPECT_NE(std::string::npos, log.find("code_verifier=<REDACTED>"));
    for (const char* secret : {"tok-123", "ref-9", kSecret, "code-"})
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret << " in\n" << log;

    // The refresh keeps the refresh token it sent when the answer has none.
    SetCase(R"({"refresh_token":"ref-9","answer":"{\"access_token\":\"tok-456\"}"})");
    // In the new case ref-9 stands outside the answer, as the token the server accepts. The answer
    // holds just an access token, so the ref-9 in the result must be the one passed in here.
    const GNOAuth2Token refreshed = client->Refresh(GString("ref-9"), GString("read"));
    EXPECT_EQ("tok-456", Utf8(refreshed.mAccessToken));
    EXPECT_EQ("ref-9", Utf8(refreshed.mRefreshToken));
    // A refresh token the server does not know is refused with status 400.
    EXPECT_EQ(kMsgAuthorizationFailed,
              FailureOf([&] { client->Refresh(GString("wrong"), GString("read")); }));
}

TEST_F(OAuth2FlowTest, ErrorRedirectLogsTheReasonAndShowsTheFailurePage)
{
    // The plus sign is the URL form of a space: "User+denied" must reach the log and the page
    // function as "User denied".
    SetCase(R"({"error":"access_denied","error_description":"User+denied","answer":"{}"})");
    std::unique_ptr<GNOAuth2Imp> client = NewClient();
    std::string log;
    client->SetLogFunction([&](const GString& line) { log += Utf8(line) + "\n"; });
    client->SetFailurePageFunction(
        [](const GString& error, const GString& description)
        { return GString("<p>") + error + GString("|") + description + GString("</p>"); });

    EXPECT_EQ(kMsgAuthorizationFailed, FailureOf([&] { client->Authorize(GString("read")); }));
    EXPECT_NE(std::string::npos,
              log.find("(Info) Authorization failed. Reason: access_denied - \"User denied\"\n"));
    EXPECT_NE(std::string::npos, log.find("(Error) Authorization request failed. Error code: 811"));
    // The browser gets status 200 for the failure page too; the failure shows in the page and in
    // the exception.
    EXPECT_EQ("200\n<p>access_denied|User denied</p>", BrowserRecord().value_or("none"));
}

TEST_F(OAuth2FlowTest, EmptyCodeCountsAsFailure)
{
    // The token endpoint would hand out a token, so a client that went on with the empty code
    // would succeed and FailureOf would return 0.
    SetCase(R"({"empty_code":true,"answer":"{\"access_token\":\"never\"}"})");
    std::unique_ptr<GNOAuth2Imp> client = NewClient();
    client->SetFailurePageHTML(GString("<p>failed</p>"));
    EXPECT_EQ(kMsgAuthorizationFailed, FailureOf([&] { client->Authorize(GString("read")); }));
    EXPECT_EQ("200\n<p>failed</p>", BrowserRecord().value_or("none"));
}

TEST_F(OAuth2FlowTest, RedirectWithAnotherStateIsRefusedAndTheWaitTimesOut)
{
    SetCase(R"({"wrong_state":true,"answer":"{\"access_token\":\"never\"}"})");
    std::unique_ptr<GNOAuth2Imp> client = NewClient();
    // No acceptable redirect will come, so the wait runs to its end; 2 keeps that short.
    client->SetBrowserResponseTimeout(2);
    bool pageAsked = false;
    client->SetFailurePageFunction(
        [&](const GString&, const GString&)
        {
            pageAsked = true;
            return GString("x");
        });
    // A redirect whose state differs does not belong to this request. It must not end the flow as
    // a failed authorisation, so the client goes on waiting and the error is the time-out.
    EXPECT_EQ(kMsgTimedOut, FailureOf([&] { client->Authorize(GString("read")); }));
    EXPECT_FALSE(pageAsked);
    // The refused redirect gets status 400 with an empty body, in line with the page function not
    // being asked.
    EXPECT_EQ("400\n", BrowserRecord().value_or("none"));
}

TEST_F(OAuth2FlowTest, InterruptFromAnotherThreadEndsTheWait)
{
    // In this mode the browser still leaves its record, but the flow is not completed, so
    // Authorize stays in its wait.
    EnvironmentScope idle("TEST_BROWSER_MODE", "idle");
    std::unique_ptr<GNOAuth2Imp> client = NewClient();
    // Written by the flow's thread and read by this one. FailureOf runs inside the thread because
    // an exception that left it would end the process.
    std::atomic<int> failure{0};
    std::thread flow([&] { failure = FailureOf([&] { client->Authorize(GString("read")); }); });
    // The browser was started, so the flow is waiting for it.
    const std::optional<std::string> record = BrowserRecord();
    client->Interrupt();
    flow.join();
    // Checked after the join on purpose: an ASSERT that returned earlier would destroy a thread
    // that can still be joined, which ends the process.
    ASSERT_TRUE(record.has_value());
    // Position 0 means that the record starts with this text. The comparison stops at
    // redirect_uri= and leaves the address that follows open.
    EXPECT_EQ(0u, record->find("URL " +
                               Endpoint("/authorize?response_type=code&client_id=client-1&redirect_uri=")));
    EXPECT_EQ(kMsgCanceled, failure.load());
}

TEST_F(OAuth2FlowTest, WebServerTLSWithoutCertificateFailsBeforeAnyRequest)
{
    std::unique_ptr<GNOAuth2Imp> client = NewClient();
    // TLS is switched on with neither certificate bytes nor a file name.
    client->SetWebServerCertificate(true, GBuffer(), GString(), GString());
    EXPECT_EQ(kMsgInvalidOAuthData, FailureOf([&] { client->Authorize(GString("read")); }));
    // ReadFile is used instead of BrowserRecord because no file is expected, and waiting for it
    // would cost the full 30 seconds.
    EXPECT_FALSE(ReadFile(mScratch / "record").has_value());
}

TEST_F(OAuth2FlowTest, WebServerOverTLSWithTheTestCertificate)
{
    const std::string key = mScratch / "key.pem";
    const std::string certificate = mScratch / "certificate.pem";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key + " -out " + certificate + " 2>/dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    // Set before the flow starts the browser, which inherits the environment and learns from it
    // which certificate to trust.
    EnvironmentScope trust("TEST_BROWSER_CAFILE", certificate);
    SetCase(R"({"answer":"{\"access_token\":\"tls-token\"}"})");
    std::unique_ptr<GNOAuth2Imp> client = NewClient();
    client->SetSuccessPageHTML(GString("<p>secure</p>"));

    // The store as bytes: the certificate followed by its key.
    const std::string store = ReadFile(certificate).value_or("") + ReadFile(key).value_or("");
    client->SetWebServerCertificate(true, GBuffer(store.data(), static_cast<int>(store.size())), GString(),
                                    GString());
    EXPECT_EQ("tls-token", Utf8(client->Authorize(GString("read")).mAccessToken));
    EXPECT_EQ("200\n<p>secure</p>", BrowserRecord().value_or("none"));

    // The store as a file, which wins over the bytes.
    std::remove((mScratch / "record").c_str());
    WriteFile(mScratch / "store.pem", store);
    // The bytes are no certificate, so success here shows that the file was used.
    client->SetWebServerCertificate(true, GBuffer("not a certificate"), GString(),
                                    GString((mScratch / "store.pem").c_str()));
    EXPECT_EQ("tls-token", Utf8(client->Authorize(GString("read")).mAccessToken));
    EXPECT_EQ("200\n<p>secure</p>", BrowserRecord().value_or("none"));
}

TEST_F(OAuth2FlowTest, MissingOrUnsafeEndpointsFailBeforeTheBrowser)
{
    // Each client lacks one thing and has the rest in order, so the message ID shows which check
    // refused it.
    EXPECT_EQ(kMsgNoAuthorizationEndpoint,
              FailureOf([&] { NewClient("", Endpoint("/token"))->Authorize(GString("read")); }));
    EXPECT_EQ(kMsgNoTokenEndpoint,
              FailureOf([&] { NewClient(Endpoint("/authorize"), "")->Authorize(GString("read")); }));
    EXPECT_EQ(
        kMsgNoClientId,
        FailureOf(
            [&] { NewClient(Endpoint("/authorize"), Endpoint("/token"), "")->Authorize(GString("read")); }));
    // The secret never travels over plain HTTP to another host.
    EXPECT_EQ(kMsgInsecureTokenEndpoint, FailureOf(
                                             [&] {
                                                 // The .invalid domain is reserved and does not
                                                 // resolve, so no real host can be reached. Refresh
                                                 // needs no browser, which is why the authorisation
                                                 // endpoint plays no part in this case.
                                                 NewClient(Endpoint("/authorize"),
                                                           "http://auth.invalid/token")
                                                     ->Refresh(GString("r"), GString());
                                             }));
    // One check at the end covers the four cases: a browser started by one of them would have left
    // its record in the shared scratch folder.
    EXPECT_FALSE(ReadFile(mScratch / "record").has_value());
}
} // namespace
