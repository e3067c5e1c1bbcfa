#pragma once

// The request engine shared by the kit's HTTP and WebUpload components: one
// libcurl easy handle per component, one request at a time, run inside the
// request method on the calling thread. libcurl never follows redirects; the
// engine does, one redirect event per hop, when the component asks it to.
// Interrupt may come from any other thread: an atomic flag that the
// transfer's progress callback sees within a second.

#include "network/kit/common/KitComponent.h"
#include "network/kit/http/KitHTTPText.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace gnkit
{
class KitHTTPBase : public KitComponent
{
public:
    KitHTTPBase(GNKitEventSink sink, void* object);
    ~KitHTTPBase() override;

    // Safe from any thread.
    void Interrupt() { mInterrupted.store(true); }

protected:
    // The numbers of the events the engine raises; 0 = not raised.
    struct EventNumbers
    {
        int mConnected;
        int mError;
        int mRedirect;
        int mSSLServerAuthentication;
        int mStartTransfer;
        int mTransfer;
        int mUploadProgress;
    };

    enum class Verb
    {
        kGet,
        kHead,
        kPost,
        kPut,
        kDelete,
    };

    struct FormPart
    {
        std::string mName;
        std::string mValue; // the file path of a file part
        bool mIsFile;
    };

public:
    // The component's numbers of the properties both components have.
    struct PropertyNumbers
    {
        int mAuthorization;
        int mAuthScheme;
        int mLocalFile;
        int mOtherHeaders;
        int mPassword;
        int mUser;
        int mTimeout;
        int mTransferEvents;
        int mProxyPort;
        int mProxyServer;
        int mProxyUser;
        int mProxyPassword;
        int mProxySSL;
        int mParsedHeaderCount;
        int mParsedHeaderField;
        int mParsedHeaderValue;
        int mStatusLine;
    };

    // Scheme, host and port (the scheme's default when none) of a URL; false
    // when it is none.
    static bool SplitURL(const std::string& url, std::string& scheme, std::string& host, int& port);

protected:
    // A shared property; `found` false for one of another kind. Credentials
    // are never read back.
    void* GetShared(const PropertyNumbers& numbers, int property, int index, int* outLength,
                    int64_t* outValue64, bool& found);
    int SetShared(const PropertyNumbers& numbers, int property, const void* value, int length, bool& found);

    // Runs one request to the URL; 0, or the failure's code (recorded).
    int Perform(Verb verb, const std::string& url);
    // The configuration shared by both components; unknown names are kept.
    int Configure(const char* setting);
    int DoEvents();
    void ResetRequest();

    // The request settings, filled through the components' properties.
    EventNumbers mEvents{};
    bool mFollowRedirects = false;
    int mAuthScheme = 0;
    std::string mAuthorization;
    std::string mUser;
    std::string mPassword;
    std::string mOtherHeaders;
    std::string mContentType;
    std::string mPostData;
    std::string mAttachedFile;
    std::string mRange;
    std::string mLocalFile;
    std::string mProxyServer;
    int mProxyPort = 0;
    std::string mProxyUser;
    std::string mProxyPassword;
    int mProxySSL = 0;
    int mTimeout = 60;
    int64_t mTransferEvents = 0;
    std::vector<FormPart> mFormParts; // set: the body is a multipart form

    // The final answer of the last request.
    std::string mStatusLine;
    std::vector<KitHeaderLine> mHeaders;

    // Text for an integer or text property.
    static void* ReturnInteger(long long value)
    {
        return reinterpret_cast<void*>(static_cast<intptr_t>(value));
    }
    static void* ReturnText(const std::string& text, int* outLength);
    static std::string TextParam(const void* value, int length);

private:
    struct Hop;

    int RunHop(Hop& hop);
    int SetUpHop(Hop& hop, curl_slist*& headers, curl_mime*& form);
    int FinishRequest(int code, const std::string& description);
    int RaiseError(int code, const std::string& description);
    int RaiseConnected(int code, const std::string& description);
    int RaiseCertificate(const std::string& status);
    bool OnHeaderEnd();
    void OpenLocalFile();
    void CloseLocalFile(bool keep);
    int MapCurlResult(CURLcode result);

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self);
    static int ProgressCallback(void* self, curl_off_t downloadTotal, curl_off_t downloadNow,
                                curl_off_t uploadTotal, curl_off_t uploadNow);

    CURL* mCurl;
    std::atomic<bool> mInterrupted{false};
    char mErrorBuffer[CURL_ERROR_SIZE] = {};

    // Configuration.
    long mIPResolve = CURL_IPRESOLVE_V4;
    bool mEncodeURL = true;
    long mSSLVersion = CURL_SSLVERSION_TLSv1_2;
    std::string mCipherList;
    bool mKeepAlive = false;
    bool mChunked = false;
    long mChunkSize = 0;
    int mSelectWaitMillis = 20;

    // The running request.
    Hop* mHop = nullptr;
    int mEventResult = 0;
    bool mConnectedRaised = false;
    std::string mOrigin;
    std::string mLocalTemp;
    FILE* mLocalStream = nullptr;
    int mLocalError = 0;
    int mBodyError = 0;
};
} // namespace gnkit
