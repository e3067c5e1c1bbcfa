/*
 * Runs HTTP requests on one libcurl handle and follows redirects itself, so that a handler can
 * judge each step and credentials can be held back. Perform clears the last outcome and calls
 * RunHop for each URL in the chain; RunHop has SetUpHop set every option, runs the transfer and
 * turns its outcome into a result. During the transfer libcurl calls the static callbacks, which
 * find their request through mHop. A callback can only stop the transfer, so it leaves its reason
 * in mEventResult or mLocalError for RunHop to read afterwards.
 */
#include "network/kit/http/KitHTTPBase.h"

#include "network/kit/common/KitErrors.h"
#include "network/kit/tls/KitTLS.h"
#include "network/kit/common/KitSetting.h"
#include "network/kit/common/KitSystem.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace gnkit
{
namespace
{
constexpr int kConnectionResetCode = 10054;
constexpr int kHTTPStatusFirstError = 400;

// libcurl's global start must come before the first handle; the flag makes components created at
// the same time on several threads share one start.
std::once_flag gCurlStarted;

void StartCurl()
{
    // Never undone: the kit stays loaded (-z nodelete) for the process's life.
    std::call_once(gCurlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsTrue(const std::string& value)
{
    return strcasecmp(value.c_str(), "true") == 0 || value == "1";
}

bool ParseLong(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes hexadecimal and octal too: "0x300" gives 768 and "010" gives 8. The end test
    // refuses trailing text such as "12x", and errno catches overflow.
    const long value = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    out = value;
    return true;
}

// Scheme, host and port of a URL, to keep credentials to their origin.
std::string OriginOf(const std::string& url)
{
    std::string scheme;
    std::string host;
    int port = 0;
    if (!KitHTTPBase::SplitURL(url, scheme, host, port))
        return std::string();
    // SplitURL fills in the scheme's default port, so an https URL without a port and the same one
    // with 443 have equal origins.
    return scheme + "://" + host + ":" + std::to_string(port);
}

// The location resolved against the URL it came from; empty when it is no
// http or https URL.
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    // Setting a second URL on a handle that already holds one resolves it as relative: base path
    // /a/b with location "c" gives /a/c. The chain stops at the first failure, so the scheme is
    // compared only after it was read.
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return std::string();
    std::string resolved;
    char* scheme = nullptr;
    char* full = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, location.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0) &&
        curl_url_get(handle, CURLUPART_URL, &full, 0) == CURLUE_OK)
        resolved = full;
    curl_free(scheme);
    curl_free(full);
    curl_url_cleanup(handle);
    return resolved;
}

bool IsRedirectStatus(int code)
{
    // Other 3xx codes, such as 304, are treated as final answers.
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

std::string NameText(X509_NAME* name)
{
    if (name == nullptr)
        return std::string();
    // X509_NAME_oneline cuts a longer name to the buffer and ends it with a zero.
    char buffer[512];
    X509_NAME_oneline(name, buffer, sizeof buffer);
    return buffer;
}
} // namespace

// The state of one request in a redirect chain. Perform starts each one afresh, so counters,
// status and body position do not carry over. It is copied with its raw file pointer, which RunHop
// has closed and nulled by then.
struct KitHTTPBase::Hop
{
    std::string mURL;
    Verb mVerb = Verb::kGet;
    bool mSendBody = false;
    int mStatusCode = 0;
    bool mFinal = false;       // the answer's headers are complete and it is the last answer
    bool mDiscardBody = false; // an answer whose redirect is followed
    std::string mRedirectTo;
    bool mCertificateRaised = false;
    long long mReceived = 0;
    size_t mBodyOffset = 0;
    FILE* mBodyFile = nullptr;
    // No real percentage, so the first progress report is raised even at 0 percent.
    int mUploadPercent = -1;
    curl_off_t mLastDownloaded = 0;
    curl_off_t mLastUploaded = 0;
    std::chrono::steady_clock::time_point mLastActivity;
};

KitHTTPBase::KitHTTPBase(GNKitEventSink sink, void* object) : KitComponent(sink, object)
{
    StartCurl();
    // May be null when memory runs out; Perform tests for that before using it.
    mCurl = curl_easy_init();
}

KitHTTPBase::~KitHTTPBase()
{
    // Removes the temporary file if one is still open.
    CloseLocalFile(false);
    if (mCurl != nullptr)
        curl_easy_cleanup(mCurl);
}

bool KitHTTPBase::SplitURL(const std::string& url, std::string& scheme, std::string& host, int& port)
{
    // Cleared first, so a URL that does not parse leaves no parts of an earlier one.
    scheme.clear();
    host.clear();
    port = 0;
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return false;
    // The flag lets URLs with schemes libcurl cannot transfer be split as well; the refusal comes
    // later, when a request is made.
    const bool parsed =
        curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    if (parsed)
    {
        char* parts[3] = {nullptr, nullptr, nullptr};
        curl_url_get(handle, CURLUPART_SCHEME, &parts[0], 0);
        curl_url_get(handle, CURLUPART_HOST, &parts[1], 0);
        // An https URL without a port gives 443 here. A scheme without a known default gives no
        // text, and the port stays 0.
        curl_url_get(handle, CURLUPART_PORT, &parts[2], CURLU_DEFAULT_PORT);
        scheme = parts[0] != nullptr ? parts[0] : "";
        host = parts[1] != nullptr ? parts[1] : "";
        port = parts[2] != nullptr ? std::atoi(parts[2]) : 0;
        for (char* part : parts)
            curl_free(part);
    }
    curl_url_cleanup(handle);
    return parsed;
}

void* KitHTTPBase::ReturnText(const std::string& text, int* outLength)
{
    // The returned pointer refers to the given string, so that string must outlive the call and
    // the pointer fails once it changes.
    if (outLength != nullptr)
        *outLength = static_cast<int>(text.size());
    return const_cast<char*>(text.c_str());
}

std::string KitHTTPBase::TextParam(const void* value, int length)
{
    if (value == nullptr)
        return std::string();
    // Length 0 means zero-terminated. Data that contains zero bytes needs its length, or it ends
    // at the first of them.
    if (length > 0)
        return std::string(static_cast<const char*>(value), static_cast<size_t>(length));
    return std::string(static_cast<const char*>(value));
}

void* KitHTTPBase::GetShared(const PropertyNumbers& numbers, int property, int index, int* outLength,
                             int64_t* outValue64, bool& found)
{
    // Static, because its text is returned to the caller.
    static const std::string kNone;
    // Taken back only at the end, when no number matched. User names, passwords and the
    // authorization text have no branch here, so they can be set but not read back.
    found = true;
    if (property == numbers.mAuthScheme)
        return ReturnInteger(mAuthScheme);
    if (property == numbers.mLocalFile)
        return ReturnText(mLocalFile, outLength);
    if (property == numbers.mOtherHeaders)
        return ReturnText(mOtherHeaders, outLength);
    if (property == numbers.mTimeout)
        return ReturnInteger(mTimeout);
    if (property == numbers.mTransferEvents)
    {
        // The full 64-bit number goes out here as well, since a pointer may be narrower.
        if (outValue64 != nullptr)
            *outValue64 = mTransferEvents;
        return ReturnInteger(mTransferEvents);
    }
    if (property == numbers.mProxyPort)
        return ReturnInteger(mProxyPort);
    if (property == numbers.mProxyServer)
        return ReturnText(mProxyServer, outLength);
    if (property == numbers.mProxySSL)
        return ReturnInteger(mProxySSL);
    if (property == numbers.mParsedHeaderCount)
        return ReturnInteger(static_cast<long long>(mHeaders.size()));
    if (property == numbers.mParsedHeaderField || property == numbers.mParsedHeaderValue)
    {
        // An index outside the list gives an empty text, not null.
        if (index < 0 || static_cast<size_t>(index) >= mHeaders.size())
            return ReturnText(kNone, outLength);
        const KitHeaderLine& header = mHeaders[static_cast<size_t>(index)];
        return ReturnText(property == numbers.mParsedHeaderField ? header.mName : header.mValue, outLength);
    }
    if (property == numbers.mStatusLine)
        return ReturnText(mStatusLine, outLength);
    found = false;
    return nullptr;
}

int KitHTTPBase::SetShared(const PropertyNumbers& numbers, int property, const void* value, int length,
                           bool& found)
{
    // Meaningful only for the numeric properties. The transfer event count is the exception: its
    // value points to a 64-bit number, and null sets it to 0.
    const long long integer = static_cast<long long>(reinterpret_cast<intptr_t>(value));
    found = true;
    // Pairs each text property with its member, so that one loop stores them all; a new text
    // property needs only a row here.
    const struct
    {
        int mNumber;
        std::string* mField;
    } textFields[] = {{numbers.mAuthorization, &mAuthorization},
                      {numbers.mLocalFile, &mLocalFile},
                      {numbers.mOtherHeaders, &mOtherHeaders},
                      {numbers.mPassword, &mPassword},
                      {numbers.mUser, &mUser},
                      {numbers.mProxyServer, &mProxyServer},
                      {numbers.mProxyUser, &mProxyUser},
                      {numbers.mProxyPassword, &mProxyPassword}};
    for (const auto& field : textFields)
    {
        if (property == field.mNumber)
        {
            *field.mField = TextParam(value, length);
            return kGNKitOK;
        }
    }
    if (property == numbers.mAuthScheme)
        mAuthScheme = static_cast<int>(integer);
    else if (property == numbers.mProxyPort)
        mProxyPort = static_cast<int>(integer);
    else if (property == numbers.mProxySSL)
        mProxySSL = static_cast<int>(integer);
    else if (property == numbers.mTimeout)
    {
        // 0 is allowed and switches off both the connection limit and the idle limit.
        if (integer < 0)
            return Fail(kGNKitErrorInvalidArgument);
        mTimeout = static_cast<int>(integer);
    }
    else if (property == numbers.mTransferEvents)
        mTransferEvents = value != nullptr ? *static_cast<const int64_t*>(value) : 0;
    else
        found = false;
    // An unknown property also returns OK, so the caller must look at found before it uses this
    // result.
    return kGNKitOK;
}

void KitHTTPBase::ResetRequest()
{
    // Clears what belongs to one request and the last answer. Proxy, time-out, authentication
    // scheme, TLS and connection settings stay in force.
    mAuthorization.clear();
    mUser.clear();
    mPassword.clear();
    mOtherHeaders.clear();
    mContentType.clear();
    mPostData.clear();
    mAttachedFile.clear();
    mRange.clear();
    mLocalFile.clear();
    mFormParts.clear();
    mStatusLine.clear();
    mHeaders.clear();
}

int KitHTTPBase::Configure(const char* text)
{
    if (text == nullptr)
        return Fail(kGNKitErrorInvalidArgument);
    const KitSetting setting(text);
    if (!setting.HasValue())
        return kGNKitOK; // a query of a setting: nothing to report
    const std::string& value = setting.Value();
    long number = 0;
    const auto is = [&](const char* known) { return setting.Is(known); };
    if (is(GNKitHTTP::kConfigUseIPv6))
    {
        // 0 allows IPv4 only, 1 IPv6 only and 2 either.
        if (!ParseLong(value, number) || number < 0 || number > 2)
            return Fail(kGNKitErrorInvalidArgument);
        mIPResolve = number == 0   ? CURL_IPRESOLVE_V4
                     : number == 1 ? CURL_IPRESOLVE_V6
                                   : CURL_IPRESOLVE_WHATEVER;
    }
    else if (is(GNKitHTTP::kConfigEncodeURL))
        mEncodeURL = IsTrue(value);
    else if (is(GNKitHTTP::kConfigKeepAlive))
        mKeepAlive = IsTrue(value);
    else if (is(GNKitHTTP::kConfigUseChunkedEncoding))
        mChunked = IsTrue(value);
    else if (is(GNKitHTTP::kConfigChunkSize))
    {
        // 0 sets no limit: ReadCallback then fills whatever room libcurl offers.
        if (!ParseLong(value, number) || number < 0)
            return Fail(kGNKitErrorInvalidArgument);
        mChunkSize = number;
    }
    else if (is(GNKitHTTP::kConfigSelectWaitMillis))
    {
        if (!ParseLong(value, number) || number < 0)
            return Fail(kGNKitErrorInvalidArgument);
        // A wait that is too long is lowered to the maximum rather than refused; the bound also
        // makes the number fit an int.
        mSelectWaitMillis = static_cast<int>(std::min<long>(number, GNKitHTTP::kMaxSelectWaitMillis));
    }
    else if (is(GNKitHTTP::kConfigSSLEnabledCipherSuites))
        mCipherList = value;
    else if (is(GNKitHTTP::kConfigSSLEnabledProtocols))
    {
        // Two bits per version, TLS 1.0 to 1.3; the lowest and highest set bound the versions.
        static const struct
        {
            long mBits;
            long mMinimum;
            long mMaximum;
        } kVersions[] = {{0xC0, CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_0},
                         {0x300, CURL_SSLVERSION_TLSv1_1, CURL_SSLVERSION_MAX_TLSv1_1},
                         {0xC00, CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_TLSv1_2},
                         {0x3000, CURL_SSLVERSION_TLSv1_3, CURL_SSLVERSION_MAX_TLSv1_3}};
        if (!ParseLong(value, number))
            return Fail(kGNKitErrorInvalidArgument);
        // Either bit of a pair selects its version. The rows run from old to new, so the first
        // match sets the minimum and the last the maximum: 0x3C00 gives TLS 1.2 to 1.3. A gap is
        // filled in, as 0x30C0 allows everything from 1.0 to 1.3.
        long minimum = -1;
        long maximum = -1;
        for (const auto& version : kVersions)
        {
            if ((number & version.mBits) == 0)
                continue;
            if (minimum < 0)
                minimum = version.mMinimum;
            maximum = version.mMaximum;
        }
        // No known version was named; libcurl's default is not put in its place.
        if (minimum < 0)
            return Fail(kGNKitErrorInvalidArgument);
        // libcurl keeps the two bounds in separate bits of one number, so they are combined with
        // OR.
        mSSLVersion = minimum | maximum;
    }
    else
    {
        int result = kGNKitOK;
        KitTLS tls;
        if (tls.Configure(setting.Name(), value, result) && result != kGNKitOK)
            return Fail(result);
    }
    return kGNKitOK;
}

int KitHTTPBase::DoEvents()
{
    // Requests run inside their methods, so nothing is ever pending here:
    // the call only waits its bound, as callers polling for events expect.
    if (mSelectWaitMillis > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(mSelectWaitMillis));
    return kGNKitOK;
}

int KitHTTPBase::Perform(Verb verb, const std::string& requestURL)
{
    // An interrupt that came before this request is forgotten; it acts only on a running one.
    mInterrupted.store(false);
    mStatusLine.clear();
    mHeaders.clear();
    mEventResult = 0;
    // Cleared per call and not per hop, so the connected event is raised once for a whole redirect
    // chain.
    mConnectedRaised = false;
    mLocalError = 0;
    mBodyError = 0;
    if (mCurl == nullptr)
        return Fail(kGNKitErrorNoBuffers);
    if (requestURL.empty())
        return FinishRequest(GNKitHTTP::kErrorBadURL, "No URL");

    Hop hop;
    hop.mURL = mEncodeURL ? EncodeURL(requestURL) : requestURL;
    hop.mVerb = verb;
    hop.mSendBody = verb == Verb::kPost || verb == Verb::kPut;
    // Taken from the first URL and kept for the whole chain; SetUpHop compares each hop with it
    // before adding credentials.
    mOrigin = OriginOf(hop.mURL);
    for (int hops = 0;; ++hops)
    {
        const int result = RunHop(hop);
        if (result != kGNKitOK || hop.mRedirectTo.empty())
            return result;
        // The test comes after the request, so a limit of N allows N redirects and N + 1 requests.
        if (hops >= GNKitHTTP::kMaxRedirectHops)
            return FinishRequest(GNKitHTTP::kErrorHTTPStatus, "Too many redirects");
        // A new object rather than the old one changed: a body that must be repeated, as after
        // 307, is then sent from its first byte.
        Hop next;
        next.mURL = hop.mRedirectTo;
        next.mVerb = hop.mVerb;
        next.mSendBody = hop.mSendBody;
        // A POST redirected by 301, 302 or 303, and anything but HEAD by 303, becomes a GET.
        if ((hop.mVerb == Verb::kPost && hop.mStatusCode <= 303) ||
            (hop.mStatusCode == 303 && hop.mVerb != Verb::kHead))
        {
            // A POST answered with 302 goes on as a GET without body. After 307 or 308 the code is
            // above 303, so verb and body are kept.
            next.mVerb = Verb::kGet;
            next.mSendBody = false;
        }
        hop = next;
    }
}

int KitHTTPBase::RunHop(Hop& hop)
{
    curl_slist* headers = nullptr;
    curl_mime* form = nullptr;
    // Set only while the transfer is prepared and runs; the callbacks do nothing without it.
    mHop = &hop;
    int result = SetUpHop(hop, headers, form);
    CURLcode performed = CURLE_OK;
    if (result == kGNKitOK)
        performed = curl_easy_perform(mCurl);
    // The cleanup runs before any result is looked at, because a set-up that failed halfway may
    // already have opened the file or built part of the header list or form. They could not go
    // earlier: libcurl uses them during the transfer without copying them.
    if (hop.mBodyFile != nullptr)
        std::fclose(hop.mBodyFile);
    hop.mBodyFile = nullptr;
    mHop = nullptr;
    curl_slist_free_all(headers);
    curl_mime_free(form);
    // The handle outlives this hop and must not keep a pointer to the freed form.
    curl_easy_setopt(mCurl, CURLOPT_MIMEPOST, nullptr);
    if (result != kGNKitOK)
        return FinishRequest(result, CodeText(result));

    // Tested before libcurl's own result: a failing handler stops the transfer, and libcurl then
    // reports a mere write or callback error that would hide the handler's code.
    if (mEventResult != 0)
    {
        // A handler failed: the layer holds its reason; the code is recorded.
        CloseLocalFile(false);
        return mEventResult;
    }
    if (performed != CURLE_OK)
    {
        CloseLocalFile(false);
        if (performed == CURLE_PEER_FAILED_VERIFICATION)
        {
            std::string reason = mErrorBuffer;
            // Leaves just the reason for the handler: "SSL certificate problem: certificate has
            // expired" becomes "certificate has expired".
            const std::string prefix = "SSL certificate problem: ";
            if (reason.compare(0, prefix.size(), prefix) == 0)
                reason.erase(0, prefix.size());
            if (reason.empty())
                reason = CodeText(kGNKitErrorTLSVerify);
            // With the event on, this result is not 0, as any status but "OK" ends in an error
            // there, which has then been reported already. The general report below is reached
            // only with the event off.
            const int refused = RaiseCertificate(reason);
            if (refused != 0)
                return refused;
        }
        const int code = MapCurlResult(performed);
        std::string description = CodeText(code);
        if (mErrorBuffer[0] != '\0')
            description += std::string(": ") + mErrorBuffer;
        if (!mConnectedRaised && (code == kGNKitErrorConnectionRefused || code == kGNKitErrorHostNotFound ||
                                  performed == CURLE_COULDNT_CONNECT))
        {
            // Tells the connected handler that no connection came about. After a redirect the
            // event has usually been raised already, and then just the error event follows.
            const int failed = RaiseConnected(code, description);
            if (failed != 0)
                return failed;
        }
        return FinishRequest(code, description);
    }
    // A followed redirect is no outcome of its own: Perform goes on with the next URL.
    if (!hop.mRedirectTo.empty())
        return kGNKitOK;
    if (hop.mStatusCode >= kHTTPStatusFirstError)
    {
        CloseLocalFile(false);
        return FinishRequest(GNKitHTTP::kErrorHTTPStatus, "HTTP protocol error. " + mStatusLine);
    }
    const bool success = hop.mStatusCode >= 200 && hop.mStatusCode < 300;
    if (success && !mLocalFile.empty() && mLocalStream == nullptr && mLocalError == 0)
        OpenLocalFile(); // a 2xx answer without body still leaves its (empty) file
    // A file that could not be opened does not stop the transfer, so its error is reported here,
    // after the body has passed.
    if (mLocalError != 0)
    {
        CloseLocalFile(false);
        return FinishRequest(mLocalError, CodeText(mLocalError));
    }
    CloseLocalFile(success);
    // Tested again because closing can fail as well, when the last bytes are written or the file
    // is renamed.
    if (mLocalError != 0)
        return FinishRequest(mLocalError, CodeText(mLocalError));
    return kGNKitOK;
}

int KitHTTPBase::SetUpHop(Hop& hop, curl_slist*& headers, curl_mime*& form)
{
    // Drops the options of the previous hop but keeps open connections for reuse. Every option
    // therefore has to be set again below, even one that does not change.
    curl_easy_reset(mCurl);
    // libcurl writes here only on an error, so old text would otherwise be added to a new
    // failure's description.
    mErrorBuffer[0] = '\0';
    CURL* c = mCurl;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, mErrorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, hop.mURL.c_str());
    // Another scheme fails as an unsupported protocol, which MapCurlResult reports as a bad URL.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 3xx answer then comes back as an ordinary one, and OnHeaderEnd decides about it.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, mIPResolve);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, mKeepAlive ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &KitHTTPBase::HeaderCallback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &KitHTTPBase::WriteCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    // Without this libcurl does not call the progress function, and neither the idle time-out nor
    // an interrupt would take effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &KitHTTPBase::ProgressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    // A proxy's own answer to CONNECT would otherwise reach HeaderCallback, and its status line
    // and empty line would pass for the server's answer.
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The idle time-out is the progress callback's: libcurl's own low-speed
    // check averages over several seconds.
    if (mTimeout > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(mTimeout));
    // The idle time starts now, so time spent connecting counts as well.
    hop.mLastActivity = std::chrono::steady_clock::now();

    // TLS: always verified, against the store and the host name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caFile = KitTLS::GetCAFile();
    const std::string caFolder = KitTLS::GetCAFolder();
    struct stat info
    {
    };
    // A path is set only when it exists; otherwise libcurl's built-in location stays in use.
    if (stat(caFile.c_str(), &info) == 0)
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    if (stat(caFolder.c_str(), &info) == 0)
        curl_easy_setopt(c, CURLOPT_CAPATH, caFolder.c_str());
    curl_easy_setopt(c, CURLOPT_SSLVERSION, mSSLVersion);
    // With OpenSSL this list governs TLS 1.2 and older; the TLS 1.3 suites have an option of their
    // own and are not affected.
    if (!mCipherList.empty())
        curl_easy_setopt(c, CURLOPT_SSL_CIPHER_LIST, mCipherList.c_str());

    // Proxy: none unless one is named; the environment is never consulted.
    if (mProxyServer.empty())
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    else
    {
        curl_easy_setopt(c, CURLOPT_PROXY, mProxyServer.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(mProxyPort));
        // Without a user name the proxy password is not passed on either.
        if (!mProxyUser.empty())
        {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, mProxyUser.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, mProxyPassword.c_str());
        }
        // Only the value 3 asks for a CONNECT tunnel on plain http too; for https URLs libcurl
        // tunnels through an HTTP proxy in any case.
        curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, mProxySSL == 3 ? 1L : 0L);
    }

    // Credentials go to the URL's own origin only, never to a redirect's.
    const bool sameOrigin = OriginOf(hop.mURL) == mOrigin;
    if (sameOrigin)
    {
        switch (mAuthScheme)
        {
        case 0:
        case 1:
        case 4:
        case 5:
            if (!mUser.empty())
            {
                // Indexed by the scheme number. The zeros at 2 and 3 only keep the later entries
                // in place, as the case labels do not let those numbers in.
                static const long kAuth[] = {CURLAUTH_BASIC, CURLAUTH_DIGEST,   0, 0,
                                             CURLAUTH_NTLM,  CURLAUTH_NEGOTIATE};
                curl_easy_setopt(c, CURLOPT_HTTPAUTH, kAuth[mAuthScheme]);
                curl_easy_setopt(c, CURLOPT_USERNAME, mUser.c_str());
                curl_easy_setopt(c, CURLOPT_PASSWORD, mPassword.c_str());
            }
            break;
        case 2:
        case 6:
            // These schemes send the prepared text as it stands and ignore user name and password.
            if (!mAuthorization.empty())
                headers = curl_slist_append(headers, ("Authorization: " + mAuthorization).c_str());
            break;
        default:
            break;
        }
    }

    // Extra header lines, one per line; no line can smuggle another in.
    size_t start = 0;
    // Splits at either line-end character. "A\r\nB" gives "A", an empty piece between the two
    // characters, which is skipped, and "B". The last line needs no line end.
    while (start <= mOtherHeaders.size())
    {
        size_t end = mOtherHeaders.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = mOtherHeaders.size();
        const std::string line = mOtherHeaders.substr(start, end - start);
        // Blank lines are left out. On another origin an authorization line is dropped too, or
        // this list would carry credentials past the check above; 14 is the length of the compared
        // prefix.
        if (line.find_first_not_of(" \t") != std::string::npos &&
            (sameOrigin || strncasecmp(line.c_str(), "Authorization:", 14) != 0))
            headers = curl_slist_append(headers, line.c_str());
        start = end + 1;
    }

    switch (hop.mVerb)
    {
    case Verb::kHead:
        // A custom "HEAD" request would leave libcurl waiting for a body that does not come; this
        // option tells it there is none.
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        break;
    case Verb::kDelete:
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case Verb::kGet:
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        break;
    case Verb::kPost:
    case Verb::kPut:
        break;
    }
    if (hop.mVerb == Verb::kGet && !mRange.empty())
        curl_easy_setopt(c, CURLOPT_RANGE, mRange.c_str());

    // Form parts take precedence: the post data and the attached file are used only when there are
    // none.
    if (!mFormParts.empty() && hop.mSendBody)
    {
        // Stored in the caller's variable straight away, so that RunHop frees the form even when a
        // part below fails.
        form = curl_mime_init(c);
        for (const FormPart& part : mFormParts)
        {
            curl_mimepart* field = curl_mime_addpart(form);
            curl_mime_name(field, part.mName.c_str());
            const CURLcode added = part.mIsFile
                                       ? curl_mime_filedata(field, part.mValue.c_str())
                                       : curl_mime_data(field, part.mValue.data(), part.mValue.size());
            if (added != CURLE_OK)
                return ErrnoToCode(ENOENT);
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, form);
    }
    else if (hop.mSendBody)
    {
        curl_off_t size = static_cast<curl_off_t>(mPostData.size());
        if (!mAttachedFile.empty())
        {
            // Opened anew for each hop, so a repeated body starts at the beginning. The file
            // replaces the post data and is closed by RunHop.
            hop.mBodyFile = std::fopen(mAttachedFile.c_str(), "rb");
            if (hop.mBodyFile == nullptr)
                return ErrnoToCode(errno);
            struct stat fileInfo
            {
            };
            fstat(fileno(hop.mBodyFile), &fileInfo);
            size = static_cast<curl_off_t>(fileInfo.st_size);
        }
        // -1 means an unknown length, which goes with the chunked transfer header added below.
        if (mChunked)
            size = -1;
        // No post fields are set, so libcurl fetches the body through this callback for POST as
        // well as for PUT.
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &KitHTTPBase::ReadCallback);
        curl_easy_setopt(c, CURLOPT_READDATA, this);
        if (hop.mVerb == Verb::kPut)
        {
            curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, size);
        }
        else
        {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, size);
        }
        if (mChunked)
            headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
        if (!mContentType.empty())
            headers = curl_slist_append(headers, ("Content-Type: " + mContentType).c_str());
        // No "Expect: 100-continue" round trip.
        headers = curl_slist_append(headers, "Expect:");
    }
    // Set only now, when the list is complete: the first append creates the head, so an earlier
    // call could have passed null. RunHop keeps ownership of the list.
    if (headers != nullptr)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    return kGNKitOK;
}

int KitHTTPBase::MapCurlResult(CURLcode result)
{
    long osError = 0;
    // The errno libcurl noted for the failed connection; 0 when it has none, and then a fixed code
    // stands in below.
    curl_easy_getinfo(mCurl, CURLINFO_OS_ERRNO, &osError);
    switch (result)
    {
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_OPERATION_TIMEDOUT:
        // The progress callback stops a transfer both for the idle time-out and for an interrupt,
        // so both give this code. A failed handler does not get here, because RunHop returns its
        // result first.
        return GNKitHTTP::kErrorTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kGNKitErrorHostNotFound;
    case CURLE_COULDNT_CONNECT:
        // Keeps causes apart where the system named one, such as an unreachable network and a
        // refused port.
        return osError != 0 ? ErrnoToCode(static_cast<int>(osError)) : kGNKitErrorConnectionRefused;
    case CURLE_PEER_FAILED_VERIFICATION:
        return kGNKitErrorTLSVerify;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
        return kGNKitErrorTLSHandshake;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
        return kGNKitErrorTLSLibrary;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return GNKitHTTP::kErrorBadURL;
    case CURLE_OUT_OF_MEMORY:
        return kGNKitErrorNoBuffers;
    case CURLE_WRITE_ERROR:
        // A write error without a recorded file error is reported as a lack of buffers.
        return mLocalError != 0 ? mLocalError : kGNKitErrorNoBuffers;
    case CURLE_READ_ERROR:
        return mBodyError != 0 ? mBodyError : ErrnoToCode(EIO);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return osError != 0 ? ErrnoToCode(static_cast<int>(osError)) : kConnectionResetCode;
    default:
        // A body cut off, an empty answer, a broken answer: the connection failed us.
        return kConnectionResetCode;
    }
}

int KitHTTPBase::FinishRequest(int code, const std::string& description)
{
    if (code == kGNKitOK)
        return kGNKitOK;
    // The code is recorded before the handler runs, so the handler can already ask for it.
    Fail(code);
    const int failed = RaiseError(code, WithoutURLCredentials(description));
    // A handler's own failure takes the place of the code; either way the result of a failure is
    // not 0.
    return failed != 0 ? failed : code;
}

int KitHTTPBase::RaiseError(int code, const std::string& description)
{
    if (mEvents.mError == 0)
        return 0;
    void* params[] = {ReturnInteger(code), const_cast<char*>(description.c_str())};
    int lengths[] = {0, 0};
    const int result = RaiseEvent(mEvents.mError, 2, params, lengths);
    return result;
}

int KitHTTPBase::RaiseConnected(int code, const std::string& description)
{
    // Marked even when the event is off or its handler fails, so it is not tried a second time in
    // this request.
    mConnectedRaised = true;
    if (mEvents.mConnected == 0)
        return 0;
    const std::string text = WithoutURLCredentials(description);
    void* params[] = {ReturnInteger(code), const_cast<char*>(text.c_str())};
    int lengths[] = {0, 0};
    return RaiseEvent(mEvents.mConnected, 2, params, lengths);
}

int KitHTTPBase::RaiseCertificate(const std::string& status)
{
    if (mEvents.mSSLServerAuthentication == 0)
        return 0;
    std::string encoded;
    std::string subject;
    std::string issuer;
    curl_tlssessioninfo* session = nullptr;
    // A session may no longer exist after a failed handshake; the handler then gets empty
    // certificate texts. The backend is checked because the pointer is an SSL object only with
    // OpenSSL.
    if (curl_easy_getinfo(mCurl, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session != nullptr &&
        session->backend == CURLSSLBACKEND_OPENSSL && session->internals != nullptr)
    {
        // This call returns a reference of our own, which X509_free gives back below.
        X509* certificate = SSL_get1_peer_certificate(static_cast<SSL*>(session->internals));
        if (certificate != nullptr)
        {
            subject = NameText(X509_get_subject_name(certificate));
            issuer = NameText(X509_get_issuer_name(certificate));
            // A null start makes i2d_X509 allocate the buffer. On failure the length is not
            // positive and the encoded text stays empty.
            unsigned char* der = nullptr;
            const int length = i2d_X509(certificate, &der);
            if (length > 0)
                encoded.assign(reinterpret_cast<char*>(der), static_cast<size_t>(length));
            OPENSSL_free(der);
            X509_free(certificate);
        }
    }
    // Passed by address, so the handler can change it; it starts as 1 only for a verified
    // certificate.
    int accept = status == "OK" ? 1 : 0;
    void* params[] = {encoded.data(), const_cast<char*>(subject.c_str()), const_cast<char*>(issuer.c_str()),
                      const_cast<char*>(status.c_str()), &accept};
    // The encoded certificate contains zero bytes, so it is the one parameter that needs its
    // length.
    int lengths[] = {static_cast<int>(encoded.size()), 0, 0, 0, 0};
    const int result = RaiseEvent(mEvents.mSSLServerAuthentication, 5, params, lengths);
    if (result != 0)
        return result;
    // The handler may refuse a verified peer; it can never accept a failed one.
    if (accept == 0 || status != "OK")
        return FinishRequest(kGNKitErrorTLSVerify, "Error verifying certificate: " + status);
    return 0;
}

bool KitHTTPBase::OnHeaderEnd()
{
    // Runs when the headers of an answer other than 1xx have ended, before any of its body. False
    // makes HeaderCallback return 0, which stops the transfer, so mEventResult has to be set
    // before each return of false.
    Hop& hop = *mHop;
    if (!mConnectedRaised)
    {
        mEventResult = RaiseConnected(0, "Connected");
        if (mEventResult != 0)
            return false;
    }
    if (!hop.mCertificateRaised && strncasecmp(hop.mURL.c_str(), "https:", 6) == 0)
    {
        hop.mCertificateRaised = true;
        const int result = RaiseCertificate("OK");
        if (result != 0)
        {
            // A refusal has been reported by RaiseCertificate already; kept here, it makes RunHop
            // return it without a second report.
            mEventResult = result;
            return false;
        }
    }
    if (mFollowRedirects && IsRedirectStatus(hop.mStatusCode))
    {
        const KitHeaderLine* location = nullptr;
        // The loop does not stop at a match, so the last of several Location headers counts.
        for (const KitHeaderLine& header : mHeaders)
        {
            if (strcasecmp(header.mName.c_str(), "Location") == 0)
                location = &header;
        }
        if (location != nullptr && !location->mValue.empty())
        {
            const std::string target = ResolveLocation(hop.mURL, location->mValue);
            // Starts as 0 for a target that is not http or https. A handler that sets it to 1
            // changes nothing then, because the empty target is tested again below.
            int accept = target.empty() ? 0 : 1;
            std::string shown = WithoutURLCredentials(location->mValue);
            if (mEvents.mRedirect != 0)
            {
                void* params[] = {const_cast<char*>(shown.c_str()), &accept};
                int lengths[] = {0, 0};
                mEventResult = RaiseEvent(mEvents.mRedirect, 2, params, lengths);
                if (mEventResult != 0)
                    return false;
            }
            if (accept != 0 && !target.empty())
            {
                hop.mRedirectTo = target;
                // The body of this answer is still read, but WriteCallback drops it. Returning
                // here also skips the local file and the start event, which belong to the final
                // answer.
                hop.mDiscardBody = true;
                return true;
            }
        }
    }
    hop.mFinal = true;
    // Opened before the start event and the first piece of body. An error page or an unfollowed
    // redirect does not touch the file.
    if (hop.mStatusCode >= 200 && hop.mStatusCode < 300 && !mLocalFile.empty())
        OpenLocalFile();
    if (mEvents.mStartTransfer != 0)
    {
        void* params[] = {ReturnInteger(1)};
        int lengths[] = {0};
        mEventResult = RaiseEvent(mEvents.mStartTransfer, 1, params, lengths);
        if (mEventResult != 0)
            return false;
    }
    return true;
}

size_t KitHTTPBase::HeaderCallback(char* data, size_t size, size_t count, void* self)
{
    auto& me = *static_cast<KitHTTPBase*>(self);
    const size_t total = size * count;
    // Returning less than the full count would stop the transfer.
    if (me.mHop == nullptr)
        return total;
    Hop& hop = *me.mHop;
    const std::string_view line = TrimLineEnd(std::string_view(data, total));
    if (line.substr(0, 5) == "HTTP/")
    {
        // A new answer: an interim 1xx answer's headers are dropped with it.
        me.mStatusLine.assign(line);
        me.mHeaders.clear();
        hop.mStatusCode = StatusLineCode(line);
        return total;
    }
    if (line.empty())
    {
        // The empty line of an interim answer such as 100 ends nothing; the real status line is
        // still to come.
        if (hop.mStatusCode >= 100 && hop.mStatusCode < 200)
            return total;
        return me.OnHeaderEnd() ? total : 0;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !me.mHeaders.empty())
    {
        // A folded line continues the value before it.
        std::string_view more = line;
        while (!more.empty() && (more.front() == ' ' || more.front() == '\t'))
            more.remove_prefix(1);
        // The line's leading blanks become one space: "a" followed by "  b" gives "a b".
        me.mHeaders.back().mValue.append(" ").append(more);
        return total;
    }
    KitHeaderLine header;
    // Headers beyond the limit and lines that are not headers are left out without an error, which
    // bounds the memory a server can make the list use.
    if (me.mHeaders.size() < static_cast<size_t>(GNKitHTTP::kMaxResponseHeaders) &&
        SplitHeaderLine(line, header))
        me.mHeaders.push_back(std::move(header));
    return total;
}

size_t KitHTTPBase::WriteCallback(char* data, size_t size, size_t count, void* self)
{
    auto& me = *static_cast<KitHTTPBase*>(self);
    const size_t total = size * count;
    // Claims the piece as handled, so the transfer of an answer nobody wants can end normally.
    if (me.mHop == nullptr || me.mHop->mDiscardBody)
        return total;
    Hop& hop = *me.mHop;
    hop.mReceived += static_cast<long long>(total);
    if (me.mLocalStream != nullptr && std::fwrite(data, 1, total, me.mLocalStream) != total)
    {
        me.mLocalError = ErrnoToCode(errno);
        // A short count makes libcurl stop with a write error, for which MapCurlResult returns the
        // code just stored.
        return 0;
    }
    if (me.mEvents.mTransfer == 0 || total == 0)
        return total;
    curl_off_t length = -1;
    curl_easy_getinfo(me.mCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // 512 of 2048 bytes give 25. When the server names no length, it stays at 0 until the end.
    const long long percent = length > 0 ? std::min<long long>(100, hop.mReceived * 100 / length) : 0;
    // Pieces are at most CURL_MAX_WRITE_SIZE bytes, well inside an int.
    void* params[] = {ReturnInteger(1), ReturnInteger(hop.mReceived), ReturnInteger(percent), data};
    // The piece is not zero-terminated, so its length must go with it.
    int lengths[] = {0, 0, 0, static_cast<int>(total)};
    me.mEventResult = me.RaiseEvent(me.mEvents.mTransfer, 4, params, lengths);
    return me.mEventResult == 0 ? total : 0;
}

size_t KitHTTPBase::ReadCallback(char* buffer, size_t size, size_t count, void* self)
{
    auto& me = *static_cast<KitHTTPBase*>(self);
    if (me.mHop == nullptr)
        return 0;
    Hop& hop = *me.mHop;
    size_t room = size * count;
    // Limits each piece handed to libcurl, and with it the size of the chunks that are sent.
    if (me.mChunked && me.mChunkSize > 0)
        room = std::min(room, static_cast<size_t>(me.mChunkSize));
    if (hop.mBodyFile != nullptr)
    {
        const size_t read = std::fread(buffer, 1, room, hop.mBodyFile);
        if (read == 0 && std::ferror(hop.mBodyFile))
        {
            me.mBodyError = ErrnoToCode(errno);
            return CURL_READFUNC_ABORT;
        }
        return read;
    }
    // The remaining bytes of the post data. A body of 10 bytes read with room for 4 goes out as 4,
    // 4 and 2; the next call returns 0, which ends it.
    const size_t left = me.mPostData.size() - std::min(hop.mBodyOffset, me.mPostData.size());
    const size_t taken = std::min(room, left);
    std::memcpy(buffer, me.mPostData.data() + hop.mBodyOffset, taken);
    hop.mBodyOffset += taken;
    return taken;
}

int KitHTTPBase::ProgressCallback(void* self, curl_off_t, curl_off_t downloadNow, curl_off_t uploadTotal,
                                  curl_off_t uploadNow)
{
    auto& me = *static_cast<KitHTTPBase*>(self);
    // Another thread can set this flag while the transfer runs; a nonzero return makes libcurl
    // stop.
    if (me.mInterrupted.load())
        return 1;
    if (me.mHop == nullptr)
        return 0;
    // libcurl calls at least once a second, also while nothing moves.
    Hop& hop = *me.mHop;
    const auto now = std::chrono::steady_clock::now();
    // Movement in either direction restarts the idle time, so a long transfer is not cut off while
    // bytes still flow.
    if (downloadNow != hop.mLastDownloaded || uploadNow != hop.mLastUploaded)
    {
        hop.mLastDownloaded = downloadNow;
        hop.mLastUploaded = uploadNow;
        hop.mLastActivity = now;
    }
    else if (me.mTimeout > 0 && now - hop.mLastActivity >= std::chrono::seconds(me.mTimeout))
        return 1;
    // A body of unknown length has no total, so chunked uploads raise no progress.
    if (me.mEvents.mUploadProgress == 0 || uploadTotal <= 0)
        return 0;
    // Rounded down: 3 of 8 bytes give 37. The event follows only when this number changes, not on
    // each of libcurl's frequent calls.
    const int percent = static_cast<int>(std::min<curl_off_t>(100, uploadNow * 100 / uploadTotal));
    if (percent == me.mHop->mUploadPercent)
        return 0;
    me.mHop->mUploadPercent = percent;
    void* params[] = {ReturnInteger(percent)};
    int lengths[] = {0};
    me.mEventResult = me.RaiseEvent(me.mEvents.mUploadProgress, 1, params, lengths);
    return me.mEventResult == 0 ? 0 : 1;
}

void KitHTTPBase::OpenLocalFile()
{
    // OnHeaderEnd and RunHop may both call this for one answer; the second call changes nothing.
    if (mLocalStream != nullptr)
        return;
    // The answer goes to a temporary file beside the target, renamed over it
    // only once the whole body has arrived.
    std::string pattern = mLocalFile + ".partXXXXXX";
    // mkstemp replaces the X's in the text itself, so afterwards the pattern holds the real name.
    // Being in the target's folder, the file can be renamed without crossing file systems.
    UniqueDescriptor fd(mkstemp(pattern.data()));
    if (fd.Get() < 0)
    {
        mLocalError = ErrnoToCode(errno);
        return;
    }
    // mkstemp creates the file readable by its owner only; this gives the finished file the usual
    // permissions.
    fchmod(fd.Get(), 0644);
    mLocalStream = fdopen(fd.Get(), "wb");
    if (mLocalStream == nullptr)
    {
        // Read before unlink, which may change errno.
        mLocalError = ErrnoToCode(errno);
        unlink(pattern.c_str());
        return;
    }
    // The stream owns the descriptor now.
    fd.Release();
    mLocalTemp = pattern;
}

void KitHTTPBase::CloseLocalFile(bool keep)
{
    if (mLocalStream == nullptr)
        return;
    // Closing writes out the last buffered bytes, so a full disk may show only here; the file then
    // does not replace the target.
    const bool written = std::fclose(mLocalStream) == 0;
    mLocalStream = nullptr;
    if (keep && written && std::rename(mLocalTemp.c_str(), mLocalFile.c_str()) == 0)
    {
        mLocalTemp.clear();
        return;
    }
    // Holds the errno of the failed close or rename, read before unlink can change it. When the
    // file was not to be kept, there is no error to record.
    if (keep)
        mLocalError = ErrnoToCode(errno);
    // An existing target is left as it was, since only a successful rename replaces it.
    unlink(mLocalTemp.c_str());
    mLocalTemp.clear();
}
} // namespace gnkit
