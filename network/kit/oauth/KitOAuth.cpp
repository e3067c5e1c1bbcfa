/*
 * Obtains OAuth tokens for a caller that drives the component through numbered properties and
 * methods. Set and Configure store the inputs, then GetAuthorization takes one of two paths: a
 * stored refresh token goes straight to the token request, otherwise WaitForCode starts a local
 * server, opens the browser and waits for the redirect with the code. Both paths end in
 * RequestToken, whose reply body is handed back unparsed. The server's handler runs on the calling
 * thread inside the wait loop, so the flow's own state needs no lock; the interrupt flag is atomic
 * because another thread may set it.
 */
#include "network/kit/oauth/KitOAuth.h"

#include "network/kit/common/KitAsio.h"
#include "network/kit/common/KitErrors.h"
#include "network/kit/common/KitValues.h"
#include "network/kit/oauth/KitOAuthServer.h"
#include "network/kit/oauth/KitQuery.h"
#include "network/kit/oauth/KitTokenRequest.h"
#include "network/kit/common/KitSetting.h"
#include "network/kit/common/KitBase64.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

extern char** environ;

namespace gnkit
{
namespace
{
using namespace GNKitOAuth;

constexpr int kMaxPort = 65535;
// 32 bytes encode to 43 Base64 characters before any padding, the shortest verifier PKCE allows.
constexpr int kVerifierBytes = 32;
constexpr int kStateBytes = 24;
constexpr long long kMaxTimeoutSeconds = 365LL * 24 * 3600;
// Longest single run of the server loop, and so roughly the delay before WaitForCode notices an
// interrupt or a passed deadline.
constexpr std::chrono::milliseconds kSlice(50);
// After the final page is handed over, its write may take this long.
constexpr std::chrono::seconds kFinalWriteBound(5);
constexpr int kLogInfo = 1;
constexpr int kLogVerbose = 3;
constexpr const char* kDefaultSuccessPage =
    "<html><body><p>Authorization complete. You may close this window.</p></body></html>";
constexpr const char* kDefaultFailurePage =
    "<html><body><p>Authorization failed. You may close this window.</p></body></html>";

// Returns false and leaves out as it was when more than 64 bytes are asked for or OpenSSL's
// generator fails. The caller must then stop, since verifier and state protect the flow only if
// unpredictable.
bool RandomText(int bytes, std::string& out)
{
    unsigned char random[64];
    if (bytes > static_cast<int>(sizeof random) || RAND_bytes(random, bytes) != 1)
        return false;
    out = Base64URL(random, static_cast<size_t>(bytes));
    return true;
}

// The PKCE challenge hashes the verifier's encoded characters, not the random bytes behind them,
// because the token endpoint repeats the hash over the text it receives as code_verifier.
std::string S256(const std::string& verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return Base64URL(digest, sizeof digest);
}

// An IPv6 literal needs brackets in a URL, or its colons would run into the port: ::1 becomes
// [::1], while an IPv4 address stays as it is.
std::string HostForURL(const std::string& host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}
} // namespace

KitOAuth::KitOAuth(GNKitEventSink sink, void* object) : KitComponent(sink, object)
{
    TokenRequest::GlobalInit();
}

KitOAuth::~KitOAuth()
{
    ReapBrowsers();
}

std::string KitOAuth::TextProperty(int property) const
{
    const auto found = mTexts.find(property);
    return found != mTexts.end() ? found->second : std::string();
}

// Looks at the reply body, then the integers, then the texts; a property found in none gives null.
// Text comes back as a pointer into the component's own storage, so it must not be kept past a new
// Set of that property or, for the reply body, the next flow.
void* KitOAuth::Get(int property, int /*index*/, int* outLength, int64_t* outValue64)
{
    if (property == kReplyBody)
    {
        if (outLength != nullptr)
            *outLength = static_cast<int>(mReplyBody.size());
        return mReplyBody.data();
    }
    const auto integer = mIntegers.find(property);
    if (integer != mIntegers.end())
    {
        if (outValue64 != nullptr)
            *outValue64 = integer->second;
        return IntegerResult(integer->second);
    }
    const auto text = mTexts.find(property);
    if (text == mTexts.end())
        return nullptr;
    if (outLength != nullptr)
        *outLength = static_cast<int>(text->second.size());
    return text->second.data();
}

int KitOAuth::Set(int property, int /*index*/, const void* value, int length)
{
    switch (property)
    {
    case kProxyAuthScheme:
    case kProxyAutoDetect:
    case kProxyPort:
    case kProxySSL:
    case kWebServerPort:
    case kWebServerCertStoreType:
    case kWebServerSSL:
    {
        const long long number = static_cast<long long>(reinterpret_cast<intptr_t>(value));
        // Zero passes as a port: for the web server it lets the system choose a free one, which
        // GetPort reports later. 65535 is accepted, 65536 refused.
        if (number < 0 || ((property == kWebServerPort || property == kProxyPort) && number > kMaxPort))
            return Fail(kGNKitErrorInvalidArgument);
        mIntegers[property] = number;
        return kGNKitOK;
    }
    case kScope:
    case kClientId:
    case kClientSecret:
    case kOtherHeaders:
    case kProxyPassword:
    case kProxyServer:
    case kProxyUser:
    case kRefreshToken:
    case kAuthorizationEndpoint:
    case kTokenEndpoint:
    case kWebServerCertStore:
    case kWebServerCertPassword:
    case kWebServerCertSubject:
    {
        const char* text = static_cast<const char*>(value);
        // Null clears the text, a positive length takes exactly that many bytes, and zero or less
        // means the text ends at its NUL.
        if (text == nullptr)
            mTexts[property].clear();
        else if (length > 0)
            mTexts[property].assign(text, static_cast<size_t>(length));
        else
            mTexts[property].assign(text);
        return kGNKitOK;
    }
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitOAuth::Do(int method, int paramCount, void* params[], int /*lengths*/[], int64_t* /*outValue64*/)
{
    switch (method)
    {
    case kConfig:
        if (paramCount < 1 || params == nullptr || params[0] == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        return Configure(static_cast<const char*>(params[0]));
    case kGetAuthorization:
        if (paramCount < 1 || params == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        // Cleared first so that a failed call leaves null here and not an old pointer.
        params[0] = nullptr;
        return GetAuthorization(params);
    case kInterrupt:
        Interrupt();
        return kGNKitOK;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitOAuth::Configure(const char* text)
{
    const KitSetting setting(text);
    if (!setting.HasValue())
        return Fail(kGNKitErrorInvalidArgument);
    const std::string& value = setting.Value();
    bool valid = false;
    if (setting.Is(kConfigBrowserResponseTimeout))
        valid = ParseSettingNumber(value, kMaxTimeoutSeconds, mBrowserTimeoutSeconds);
    else if (setting.Is(kConfigLogLevel))
    {
        long long level = 0;
        valid = ParseSettingNumber(value, kLogVerbose, level);
        if (valid)
            mLogLevel = static_cast<int>(level);
    }
    else if (setting.Is(kConfigInterruptImmediately))
        valid = ParseBool(value, mInterruptImmediately);
    else if (setting.Is(kConfigWebServerHost))
    {
        // The redirect carries the code: it is received on loopback only.
        valid = value == "127.0.0.1" || value == "::1" || strcasecmp(value.c_str(), "localhost") == 0;
        // The name is stored as a numeric address because the server parses its host with
        // make_address, which does no name lookup.
        if (valid)
            mWebServerHost = strcasecmp(value.c_str(), "localhost") == 0 ? "127.0.0.1" : value;
    }
    return valid ? kGNKitOK : Fail(kGNKitErrorInvalidArgument);
}

void KitOAuth::Log(int level, const char* type, const std::string& message)
{
    if (level > mLogLevel)
        return;
    void* params[] = {const_cast<char*>(message.c_str()), const_cast<char*>(type)};
    int lengths[] = {0, 0};
    RaiseEvent(kLog, 2, params, lengths);
}

int KitOAuth::GetAuthorization(void* params[])
{
    // Clears an interrupt left from an earlier flow; without this the new one would end at its
    // first check.
    mInterrupted.store(false, std::memory_order_release);
    mReplyBody.clear();
    ReapBrowsers();
    const std::string refreshToken = TextProperty(kRefreshToken);
    if (refreshToken.empty() && TextProperty(kAuthorizationEndpoint).empty())
        return Fail(kErrorNoAuthorizationEndpoint, "No authorization endpoint is set");
    if (TextProperty(kTokenEndpoint).empty())
        return Fail(kErrorNoTokenEndpoint, "No token endpoint is set");
    if (TextProperty(kClientId).empty())
        return Fail(kErrorNoClientId, "No client identifier is set");
    // Checked before the browser step, because the request to this endpoint carries the code or
    // the refresh token, and the client secret if one is set.
    if (!TokenRequest::IsAllowedEndpoint(TextProperty(kTokenEndpoint)))
        return Fail(kErrorInsecureTokenEndpoint,
                    "The token endpoint must use https, or http to a loopback host");

    FormBuilder form;
    if (refreshToken.empty())
    {
        std::string verifier;
        std::string state;
        if (!RandomText(kVerifierBytes, verifier) || !RandomText(kStateBytes, state))
            return Fail(kGNKitErrorTLSLibrary);
        std::string code;
        std::string redirectURI;
        const int waited = WaitForCode(state, S256(verifier), code, redirectURI);
        if (waited != kGNKitOK)
            return waited;
        form.Add("grant_type", "authorization_code");
        form.Add("code", code);
        // Must be the same text the authorization request used, including a port chosen at run
        // time, or the token endpoint refuses the code.
        form.Add("redirect_uri", redirectURI);
        form.Add("code_verifier", verifier);
    }
    else
    {
        form.Add("grant_type", "refresh_token");
        form.Add("refresh_token", refreshToken);
        if (!TextProperty(kScope).empty())
            form.Add("scope", TextProperty(kScope));
    }
    form.Add("client_id", TextProperty(kClientId));
    if (!TextProperty(kClientSecret).empty())
        form.Add("client_secret", TextProperty(kClientSecret));
    const int requested = RequestToken(form.Get());
    if (requested != kGNKitOK)
        return requested;
    // Copied so that the pointer handed out outlives mReplyBody, which the next call clears at its
    // start; it holds until a later call succeeds.
    mResult = mReplyBody;
    params[0] = mResult.data();
    return kGNKitOK;
}

// Posts the form and leaves the answer in mReplyBody. A failed transfer returns the code from
// Perform; a status of 400 or more returns kErrorAuthorizationFailed, and the body then stays
// readable through kReplyBody for the server's error details.
int KitOAuth::RequestToken(const std::string& form)
{
    const std::string endpoint = TextProperty(kTokenEndpoint);
    Log(kLogVerbose, "Debug", "POST " + endpoint + "\r\n" + form);
    TokenRequest request;
    request.mURL = endpoint;
    request.mForm = form;
    request.mHeaderLines = TextProperty(kOtherHeaders);
    request.mProxyServer = TextProperty(kProxyServer);
    request.mProxyPort = static_cast<int>(mIntegers[kProxyPort]);
    request.mProxyUser = TextProperty(kProxyUser);
    request.mProxyPassword = TextProperty(kProxyPassword);
    request.mProxyFromEnvironment = mIntegers[kProxyAutoDetect] != 0;
    // Shares the flag itself, not its current value, so an interrupt from another thread can be
    // seen while the transfer runs.
    request.mInterrupted = &mInterrupted;
    std::string errorText;
    long status = 0;
    const int result = request.Perform(mReplyBody, status, errorText);
    if (result != kGNKitOK)
    {
        Log(kLogInfo, "Error", "Token request failed: " + errorText);
        return Fail(result, errorText);
    }
    Log(kLogVerbose, "Debug", "HTTP " + std::to_string(status) + "\r\n" + mReplyBody);
    if (status >= 400)
        return Fail(kErrorAuthorizationFailed,
                    "The token endpoint answered with status " + std::to_string(status));
    return kGNKitOK;
}

// The event leaves its answers in params[1] (header lines) and params[2] (body), and both are
// copied right after it returns. A slot left null keeps the matching output unchanged. A body may
// hold NUL bytes only if its length is given.
int KitOAuth::RaiseReturnURL(const std::string& query, std::string& outHeader, std::string& outBody)
{
    void* params[] = {const_cast<char*>(query.c_str()), nullptr, nullptr};
    int lengths[] = {0, 0, 0};
    const int result = RaiseEvent(kReturnURL, 3, params, lengths);
    if (params[1] != nullptr)
        outHeader = static_cast<const char*>(params[1]);
    if (params[2] != nullptr)
        outBody.assign(static_cast<const char*>(params[2]),
                       lengths[2] > 0 ? static_cast<size_t>(lengths[2])
                                      : std::strlen(static_cast<const char*>(params[2])));
    return result;
}

// The order matters: the server must listen before its port can go into the redirect address, and
// before the browser starts, so that even an immediate redirect finds it.
int KitOAuth::WaitForCode(const std::string& state, const std::string& challenge, std::string& outCode,
                          std::string& outRedirectURI)
{
    const bool secure = mIntegers[kWebServerSSL] == 1;
    std::string certificate;
    if (secure)
    {
        certificate = TextProperty(kWebServerCertStore);
        if (mIntegers[kWebServerCertStoreType] == kStoreFile)
        {
            std::ifstream file(certificate, std::ios::binary);
            if (!file)
                return Fail(kErrorBadCertificate, "Cannot read the web server certificate");
            certificate.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        // An empty certificate makes Start serve plain HTTP, which would contradict the https
        // redirect address built below, so it has to be caught here.
        if (certificate.empty())
            return Fail(kErrorBadCertificate, "No web server certificate is set");
    }

    // The handler writes these by reference while the server runs, so they are declared before it
    // and outlive it.
    int failure = kGNKitOK;
    std::string failureText;
    bool answered = false;
    OAuthWebServer server;
    auto handler = [&](const std::string& method, const std::string& target, OAuthServerReply& reply)
    {
        const size_t question = target.find('?');
        const std::string path = target.substr(0, question);
        const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
        Log(kLogVerbose, "Debug", method + " " + target);
        if (path != "/")
        {
            reply.mStatus = 404;
            return;
        }
        const QueryPairs pairs = ParseQuery(query);
        // Only the browser we sent carries our state; anyone else on this
        // machine can reach the port.
        if (method != "GET" || answered || QueryValue(pairs, "state") != state)
        {
            // Refusing does not end the wait, so a stray request leaves the flow running. The
            // answered flag also turns away a reload of the genuine redirect, which would raise
            // the event twice.
            reply.mStatus = 400;
            Log(kLogInfo, "Info", "Ignored a request without the expected state");
            return;
        }
        answered = true;
        reply.mFinal = true;
        outCode = QueryValue(pairs, "code");
        std::string header;
        std::string body;
        const int result = RaiseReturnURL(query, header, body);
        reply.mHeader = header;
        // The built-in pages are used only when the application gave neither header nor body; a
        // header alone, such as a redirect, goes out with an empty body.
        reply.mBody = body.empty() && header.empty()
                          ? (outCode.empty() ? kDefaultFailurePage : kDefaultSuccessPage)
                          : body;
        if (result != 0)
        {
            failure = result;
            failureText = GetLastError();
        }
        else if (outCode.empty())
        {
            // The redirect had our state but no code, for example after the user declined:
            // error=access_denied gives access_denied, a colon and the description.
            failure = kErrorAuthorizationFailed;
            failureText = QueryValue(pairs, "error") + ": " + QueryValue(pairs, "error_description");
        }
    };
    const int started = server.Start(mWebServerHost, static_cast<int>(mIntegers[kWebServerPort]), certificate,
                                     TextProperty(kWebServerCertPassword), handler);
    if (started != kGNKitOK)
        return Fail(started);
    // Built after Start because with port 0 the real port is known only once the server listens.
    outRedirectURI = std::string(secure ? "https" : "http") + "://" + HostForURL(mWebServerHost) + ":" +
                     std::to_string(server.GetPort()) + "/";

    FormBuilder query;
    query.Add("response_type", "code");
    query.Add("client_id", TextProperty(kClientId));
    query.Add("redirect_uri", outRedirectURI);
    if (!TextProperty(kScope).empty())
        query.Add("scope", TextProperty(kScope));
    query.Add("state", state);
    query.Add("code_challenge", challenge);
    query.Add("code_challenge_method", "S256");
    const std::string endpoint = TextProperty(kAuthorizationEndpoint);
    const std::string url = endpoint + (endpoint.find('?') == std::string::npos ? "?" : "&") + query.Get();
    Log(kLogInfo, "Info", "Listening for the redirect on " + outRedirectURI);
    const int launched = LaunchBrowser(url);
    if (launched != kGNKitOK)
        return launched;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(mBrowserTimeoutSeconds);
    std::chrono::steady_clock::time_point writeDeadline{};
    while (!server.IsDone())
    {
        if (IsInterrupted())
            return Fail(kErrorInterrupted, "The operation was interrupted");
        const auto now = std::chrono::steady_clock::now();
        // Once the redirect is answered the browser timeout no longer counts; only five seconds
        // remain for sending the page. When they run out the loop ends without an error of its
        // own, because the outcome is already known.
        if (server.HasFinalReply())
        {
            if (writeDeadline == std::chrono::steady_clock::time_point{})
                writeDeadline = now + kFinalWriteBound;
            else if (now >= writeDeadline)
                break;
        }
        else if (now >= deadline)
            return Fail(kErrorTimeout, "Timed out waiting for the browser's response");
        server.RunFor(kSlice);
    }
    // Reported only after the loop, so that the browser can receive its page before the server is
    // destroyed.
    if (failure != kGNKitOK)
    {
        Log(kLogInfo, "Error", "Authorization failed: " + failureText);
        return Fail(failure, failureText);
    }
    Log(kLogInfo, "Info", "Authorization code received");
    return kGNKitOK;
}

int KitOAuth::LaunchBrowser(const std::string& url)
{
    const char* configured = std::getenv("BROWSER");
    // The whole value of BROWSER is taken as one program name, searched for in PATH when it has no
    // slash; arguments inside it are not split off.
    const std::string program = configured != nullptr && configured[0] != '\0' ? configured : "xdg-open";
    // An argument list, no shell: the URL is never interpreted.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (result != 0)
    {
        const int code = ErrnoToCode(result);
        Log(kLogInfo, "Error", "Cannot start the web browser " + program);
        return Fail(code, std::string("Cannot start the web browser: ") + CodeText(code));
    }
    mBrowsers.push_back(pid);
    return kGNKitOK;
}

void KitOAuth::ReapBrowsers()
{
    for (auto it = mBrowsers.begin(); it != mBrowsers.end();)
    {
        const pid_t done = waitpid(*it, nullptr, WNOHANG);
        // waitpid gives 0 while the child runs, so it stays listed. The child's id, or -1 when it
        // cannot be waited for, drops the entry; erase returns the next element, so none is
        // skipped.
        it = done == 0 ? it + 1 : mBrowsers.erase(it);
    }
}
} // namespace gnkit
