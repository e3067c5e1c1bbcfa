/*
 * Builds form texts and sends them as one blocking libcurl POST, gathering the answer in the
 * caller's string. GlobalInit comes first, then IsAllowedEndpoint on the URL, since Perform does
 * not check it, and mForm holds the text a FormBuilder made. During the transfer libcurl calls
 * back into Collect, which bounds the body, and Progress, which polls the interrupt flag. Both
 * stop it through their return value, and CurlCodeToKit turns the libcurl code into a kit code.
 */
#include "network/kit/oauth/KitTokenRequest.h"

#include "network/kit/GNKit.h"
#include "network/kit/tls/KitTLS.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <memory>
#include <mutex>
#include <strings.h>

namespace gnkit
{
namespace
{
constexpr size_t kMaxAnswerBytes = 1024 * 1024;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kRequestTimeoutSeconds = 120;

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct URLDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Answer
{
    std::string* mBody;
    bool mTooLarge = false;
};

// Returning less than the block's size makes libcurl stop with CURLE_WRITE_ERROR. The limit is
// tested before the append, so the body never passes 1048576 bytes: with 1048000 held, a block of
// 576 still fits and one of 577 is refused.
size_t Collect(char* data, size_t size, size_t count, void* user)
{
    Answer& answer = *static_cast<Answer*>(user);
    const size_t bytes = size * count;
    if (answer.mBody->size() + bytes > kMaxAnswerBytes)
    {
        answer.mTooLarge = true;
        return 0;
    }
    answer.mBody->append(data, bytes);
    return bytes;
}

// A non-zero result ends the transfer with CURLE_ABORTED_BY_CALLBACK. Without a flag the request
// cannot be interrupted; a flag that is given must outlive Perform.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* interrupted = static_cast<const std::atomic<bool>*>(user);
    return interrupted != nullptr && interrupted->load(std::memory_order_acquire) ? 1 : 0;
}

bool IsLoopbackHost(std::string host)
{
    // The URL API returns an IPv6 host with its brackets, as in "[::1]", which the comparison
    // below would not match.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (strcasecmp(host.c_str(), "localhost") == 0 || host == "::1")
        return true;
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

int CurlCodeToKit(CURLcode code)
{
    switch (code)
    {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kGNKitErrorHostNotFound;
    case CURLE_COULDNT_CONNECT:
        return kGNKitErrorConnectionRefused;
    case CURLE_OPERATION_TIMEDOUT:
        return 10060;
    case CURLE_PEER_FAILED_VERIFICATION:
        return kGNKitErrorTLSVerify;
    case CURLE_SSL_CONNECT_ERROR:
        return kGNKitErrorTLSHandshake;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
        return kGNKitErrorTLSLibrary;
    case CURLE_ABORTED_BY_CALLBACK:
        return GNKitOAuth::kErrorInterrupted;
    case CURLE_OUT_OF_MEMORY:
        return kGNKitErrorNoBuffers;
    // Collect's refusal of an oversized answer arrives as this code.
    case CURLE_WRITE_ERROR:
        return kGNKitErrorMessageSize;
    default:
        return 10054;
    }
}
} // namespace

// Escaping both parts keeps "&" and "=" inside them apart from the separators: Add("a b", "x&y")
// and then Add("c", "") give "a%20b=x%26y&c=".
void FormBuilder::Add(const std::string& name, const std::string& value)
{
    auto escape = [](const std::string& text)
    {
        char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
        std::string result = escaped != nullptr ? escaped : "";
        curl_free(escaped);
        return result;
    };
    if (!mText.empty())
        mText += '&';
    mText += escape(name) + "=" + escape(value);
}

void TokenRequest::GlobalInit()
{
    // Concurrent first callers wait here until the one initialization has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool TokenRequest::IsAllowedEndpoint(const std::string& url)
{
    // With no flags the parser guesses no scheme, so "example.com/token" is refused rather than
    // taken as http.
    std::unique_ptr<CURLU, URLDeleter> parsed(curl_url());
    if (parsed == nullptr || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
    const std::string schemeText = scheme != nullptr ? scheme : "";
    const std::string hostText = host != nullptr ? host : "";
    curl_free(scheme);
    curl_free(host);
    if (strcasecmp(schemeText.c_str(), "https") == 0)
        return true;
    return strcasecmp(schemeText.c_str(), "http") == 0 && IsLoopbackHost(hostText);
}

int TokenRequest::Perform(std::string& outBody, long& outStatus, std::string& outErrorText) const
{
    outBody.clear();
    outStatus = 0;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (easy == nullptr)
        return kGNKitErrorNoBuffers;
    CURL* e = easy.get();
    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&](const std::string& line)
    {
        // The append returns the list's head, or null with the old list intact. For a list that
        // already has entries the head is the same pointer, so it must be released before the
        // reset, which would otherwise free the list it is about to hold.
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended != nullptr)
        {
            headers.release();
            headers.reset(extended);
        }
    };
    // Splits the text at each CRLF; the last line may lack one and empty lines are skipped. "A:
    // 1\r\nB: 2" gives [0, 4) and [6, 10), then start becomes 12 and the loop ends.
    size_t start = 0;
    while (start < mHeaderLines.size())
    {
        size_t end = mHeaderLines.find("\r\n", start);
        if (end == std::string::npos)
            end = mHeaderLines.size();
        if (end > start)
            addHeader(mHeaderLines.substr(start, end - start));
        start = end + 2;
    }
    addHeader("Content-Type: application/x-www-form-urlencoded");

    Answer answer{&outBody};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string caFile = KitTLS::GetCAFile();
    const std::string caFolder = KitTLS::GetCAFolder();
    curl_easy_setopt(e, CURLOPT_URL, mURL.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its own status, so the form is not sent on to an address that was
    // never checked.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer without copying, so mForm must not change until the transfer
    // ends.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, mForm.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(mForm.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &answer);
    // Progress is called only while the progress meter is switched on.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(mInterrupted));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, caFolder.c_str());
    if (!mProxyServer.empty())
    {
        curl_easy_setopt(e, CURLOPT_PROXY, mProxyServer.c_str());
        // Without a positive port, libcurl takes the one in the proxy text or its own default.
        if (mProxyPort > 0)
            curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(mProxyPort));
        if (!mProxyUser.empty())
        {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, mProxyUser.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, mProxyPassword.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
        }
    }
    else if (!mProxyFromEnvironment)
        curl_easy_setopt(e, CURLOPT_PROXY, ""); // no proxy from the environment
    const CURLcode result = curl_easy_perform(e);
    // Read even after a failure, because a status may have come before the transfer broke off; it
    // stays 0 when none did. An HTTP error such as 400 still returns kGNKitOK, so callers must
    // look at outStatus.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &outStatus);
    if (result != CURLE_OK)
    {
        outErrorText = answer.mTooLarge ? "The token endpoint's answer is too large"
                                        : (errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result));
        return CurlCodeToKit(result);
    }
    return kGNKitOK;
}
} // namespace gnkit
