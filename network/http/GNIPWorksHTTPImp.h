/*
 * Keeps request settings in members and turns them into calls on the HTTP component whenever a
 * request runs. Put, Head, Get and Delete follow one pattern: record the operation, reset the
 * component, write the kept settings to it again, attach the outputs, run the verb, and throw if
 * the result calls for it. ApplyLocalFile and ApplyConfiguration are virtual, so a variant can
 * send those steps to another component. Status, headers and messages are read from the component
 * afterwards, so they describe its latest exchange. SetFollowRedirects is the setter that bypasses
 * the members and goes straight to the component.
 */
#pragma once

// The HTTP client over one HTTP component holder, which it owns. Post is
// left to the two variants (plain and upload). A request runs on the
// caller's thread; Abort may come from another one.

#include "foundation/core/GHashTable.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileOutStream.h"
#include "foundation/files/GFileSystem.h"
#include "network/http/GNHTTPImp.h"
#include "network/http/GNHTTPStatus.h"
#include "network/http/GNIPWorksDepHTTPImp.h"

#include <atomic>
#include <memory>
#include <string>

template <class HTTP> class GNIPWorksHTTPImp : public GNHTTPImp
{
public:
    // The response buffer keeps at most this much when a download file is set.
    static constexpr int kResponseCap = 5242880;
    // The component result that ErrorBody takes to mean an answer with an HTTP error status. Other
    // non-zero results never lead to an error page in the download file.
    static constexpr int kHTTPErrorCode = 151;

    // The numbers matter: the multipart client tests kPut to kDelete as one range to find the
    // component that served the last request. A new verb of the HTTP component belongs inside that
    // range, and kNone, kPost and kAborted must stay outside it.
    enum Operation
    {
        kNone = 0,
        kPost = 1,
        kPut = 2,
        kHead = 3,
        kGet = 4,
        kDelete = 5,
        kAborted = 6,
    };

    // Takes ownership of the holder, which must not be null because it is used at once. The
    // SelectWaitMillis value set here is the state that mSelectWaitApplied starts out describing.
    explicit GNIPWorksHTTPImp(GNIPWorksDepHTTPImp<HTTP>* holder) : mHolder(holder)
    {
        mHolder->Config("InterruptImmediately=False");
        mHolder->SetTransferEvents(1);
        mHolder->Config("SelectWaitMillis=20");
    }
    ~GNIPWorksHTTPImp() override = default;

    void SetURL(const GString& url) override { mURL = url; }
    void SetTimeout(int seconds) override { mTimeout = seconds; }
    int GetTimeout() override { return mTimeout; }
    // The scheme decides in AuthenticationStep whether this value or the user and password is
    // sent. Both kinds can be stored at the same time.
    void SetAuthorization(int scheme, const GBuffer& value) override
    {
        mAuthScheme = scheme;
        mAuthorization = value;
    }
    void SetUser(const GString& user) override { mUser = user; }
    void SetPassword(const GString& password) override { mPassword = password; }
    void SetIPVersion(int version) override
    {
        // Any version other than 1 or 2 falls back to "UseIPv6=0". The member keeps only a
        // pointer, which is sound because all three choices are string literals.
        mIPVersionSetting = version == 2 ? "UseIPv6=2" : version == 1 ? "UseIPv6=1" : "UseIPv6=0";
    }
    void SetFiles(const GTable<GNHTTPFile>& files) override
    {
        // Skips the copy when a caller hands back this object's own table. The other table setters
        // do the same.
        if (&files != &mFiles)
            mFiles = files;
    }
    void SetFileNames(const GTable<GBufferPair>& files) override
    {
        if (&files != &mFileNames)
            mFileNames = files;
    }
    void SetFormFields(const GTable<GBufferPair>& fields) override
    {
        if (&fields != &mFormFields)
            mFormFields = fields;
    }
    void SetPostData(const GBuffer& data, const GBuffer& contentType) override
    {
        mPostData = data;
        mContentType = contentType;
    }
    // Drops every source PrepareBody can draw a body from: fields, files, file names, raw data and
    // its content type. Query parameters and request headers stay.
    void ClearPostData() override
    {
        mFormFields.RemoveAll();
        mFiles.RemoveAll();
        mFileNames.RemoveAll();
        mPostData = GBuffer();
        mContentType = GBuffer();
    }

    void Put(GBuffer& response, GProgressor* progress) override
    {
        // Recorded before anything else, because the virtual steps called from PrepareBody may
        // choose their component by it, and because it replaces a kAborted left by an earlier
        // request.
        mLastOperation = kPut;
        mHolder->ClearMessages();
        DetachGuard detach{*mHolder};
        PrepareBody();
        response = GBuffer();
        Attach(response, progress);
        // Uses the bare URL: the query parameters are added for Get and Head, not here.
        const int result = mHolder->Put(Utf8URL());
        ErrorBody(result, response, nullptr, mHolder->GetStatusLine());
        Check(result);
        Unlock();
    }

    void Head(GProgressor* progress) override
    {
        mLastOperation = kHead;
        DetachGuard detach{*mHolder};
        Reset();
        const GBuffer url = RequestURL(true);
        ConnectionSteps(url);
        // An empty local file and a null response mean that Head leaves neither a file nor a body
        // behind, even when a download file is set.
        Check(mHolder->SetLocalFile(GBuffer()));
        mHolder->SetResponse(nullptr, 0);
        mHolder->AttachProgress(progress);
        mHolder->SetRedirectCountdown(GNIPWorksDepHTTPImp<HTTP>::kRedirectsAllowed);
        Check(mHolder->Head(url));
    }

    // Runs either a direct download, where the component writes the local file itself, or a
    // resumable one, where a resumer collects the data in its own folder and copies it to the
    // target at the end. The response buffer is attached in both cases.
    void Get(GBuffer& response, GProgressor* progress) override
    {
        mLastOperation = kGet;
        DetachGuard detach{*mHolder};
        Reset();
        response = GBuffer();
        const GBuffer url = RequestURL(true);
        ConnectionSteps(url);

        // Locals are destroyed in reverse order, so the guard declared after this pointer detaches
        // the resumer before it is freed, also when a Check throws.
        std::unique_ptr<GNIPWorksHTTPResumer> resumer;
        // The resumer never outlives its attachment to the holder.
        struct ResumerGuard
        {
            GNIPWorksDepHTTPImp<HTTP>& mHolder;
            ~ResumerGuard() { mHolder.DetachResumer(); }
        } resumerGuard{*mHolder};
        // Resuming needs the flag, a target file and a folder for the partial data. If one is
        // missing, the download goes straight to the local file, if there is one.
        if (mResume && !mDownloadFile.IsEmpty() && !mResumeFolder.IsEmpty())
        {
            resumer = std::make_unique<GNIPWorksHTTPResumer>(mResumeFolder, url);
            GHashTable<GBuffer, GBuffer> headers;
            // An earlier attempt was found, so a Head request first asks for the current headers.
            // PrepareRequest compares their Content-Length with the recorded one before any old
            // data is reused. No progress is attached, so the caller sees nothing of this extra
            // request.
            if (resumer->IsResuming())
            {
                mHolder->SetResponse(nullptr, 0);
                mHolder->AttachProgress(nullptr);
                mHolder->SetRedirectCountdown(GNIPWorksDepHTTPImp<HTTP>::kRedirectsAllowed);
                Check(mHolder->Head(url));
                const int count = mHolder->GetParsedHeaderCount();
                for (int i = 0; i < count; ++i)
                    headers.Set(mHolder->GetParsedHeaderField(i), mHolder->GetParsedHeaderValue(i));
            }
            GBuffer range;
            // False means that the partial data is already complete: it is copied to the target
            // without a Get, and the response stays empty.
            if (!resumer->PrepareRequest(headers, range))
            {
                resumer->Finish(mDownloadFile);
                return;
            }
            // The range is empty for a fresh start and, for example, "400-" when 400 bytes are
            // already there.
            mHolder->SetRange(range);
            mHolder->AttachResumer(resumer.get());
        }
        else
            ApplyLocalFile();

        Attach(response, progress);
        // Set again even after the Head above, so that redirects followed there do not reduce what
        // this request may follow.
        mHolder->SetRedirectCountdown(GNIPWorksDepHTTPImp<HTTP>::kRedirectsAllowed);
        const int result = mHolder->Get(url);
        // Done before the result is checked, so a failed request does not leave its range on the
        // component for the next one.
        if (resumer != nullptr)
        {
            mHolder->SetRange(GBuffer());
            mHolder->DetachResumer();
        }
        ErrorBody(result, response, resumer.get(), mHolder->GetStatusLine());
        // Throws before Finish on failure. The target is then not written, and the resumer's
        // destructor decides whether the partial data stays for another attempt.
        Check(result);
        if (resumer != nullptr)
            resumer->Finish(mDownloadFile);
        else
            Unlock();
    }

    void Delete(GBuffer& response, GProgressor* progress) override
    {
        mLastOperation = kDelete;
        DetachGuard detach{*mHolder};
        Reset();
        ApplyLocalFile();
        response = GBuffer();
        Attach(response, progress);
        ConnectionSteps(Utf8URL());
        mHolder->SetRedirectCountdown(GNIPWorksDepHTTPImp<HTTP>::kRedirectsAllowed);
        const int result = mHolder->Delete(Utf8URL());
        ErrorBody(result, response, nullptr, mHolder->GetStatusLine());
        Check(result);
        Unlock();
    }

    // Returns false and leaves all three outputs untouched when the status line cannot be parsed.
    // The reason also stays as it was when the line has none, so callers should not pass in an old
    // value they would mistake for a new one.
    bool GetStatus(GString& version, int& code, GString& reason) override
    {
        return ParseStatus(mHolder->GetStatusLine(), version, code, reason);
    }
    void GetLastError(GString& text) override
    {
        text = ToGString(mHolder->GetLastError(), GUTF8Encoding::GetInstance());
    }
    void GetMessages(GTable<GString>& messages) override { KeptMessages(*mHolder, messages); }
    void SetQueryParameters(const GTable<GBufferPair>& parameters) override
    {
        if (&parameters != &mQueryParameters)
            mQueryParameters = parameters;
    }
    void SetDownloadFile(const GPathName& file) override { mDownloadFile = file; }

    // Runs Get with another target by swapping mDownloadFile for the duration of the call, so
    // resuming works here as well. The response goes into a local buffer and is dropped.
    void GetToFile(const GPathName& file, GProgressor* progress) override
    {
        const GPathName kept = mDownloadFile;
        mDownloadFile = file;
        GBuffer response;
        try
        {
            Get(response, progress);
        }
        catch (...)
        {
            // Restored first; the exception leaves with its own class.
            mDownloadFile = kept;
            throw;
        }
        mDownloadFile = kept;
    }

    void Download(GBuffer& response, GProgressor* progress) override { Get(response, progress); }

    // The operation is marked first, so that when the interrupted call returns on the request's
    // thread, CheckWith already sees kAborted. The resumer is detached before the interrupt.
    void Abort() override
    {
        mLastOperation = kAborted;
        mHolder->DetachResumer();
        mHolder->Interrupt();
    }

    int GetResponseHeaderCount() override { return mHolder->GetParsedHeaderCount(); }
    // An index out of range leaves the output unchanged. The bound comes from the virtual count,
    // so an override of the count applies here too.
    void GetResponseHeaderName(int index, GBuffer& name) override
    {
        if (index >= 0 && index < GetResponseHeaderCount())
            name = mHolder->GetParsedHeaderField(index);
    }
    void GetResponseHeaderValue(int index, GBuffer& value) override
    {
        if (index >= 0 && index < GetResponseHeaderCount())
            value = mHolder->GetParsedHeaderValue(index);
    }
    void SetRequestHeaders(const GBuffer& headers) override { mRequestHeaders = headers; }
    GBuffer GetRequestHeaders() override { return mRequestHeaders; }
    void SetResume(bool resume) override { mResume = resume; }
    void SetResumeFolder(const GPathName& folder) override { mResumeFolder = folder; }
    void SetFollowRedirects(bool follow) override { mHolder->SetFollowRedirects(follow ? 2 : 0); }
    void SetEncodeURL(bool encode) override { mEncodeURL = encode; }
    void SetProxy(bool on, const GString& host, int port, const GString& user, const GString& password,
                  int kind) override
    {
        mProxyOn = on;
        mProxyHost = host;
        mProxyPort = port;
        mProxyUser = user;
        mProxyPassword = password;
        mProxyKind = kind;
    }
    void SetUseInternalSecurityAPI(bool use) override { mInternalSecurityAPI = use; }
    void GetProxy(bool& on, GString& host, int& port, GString& user, GString& password, int& kind) override
    {
        on = mProxyOn;
        host = mProxyHost;
        port = mProxyPort;
        user = mProxyUser;
        password = mProxyPassword;
        kind = mProxyKind;
    }
    // Zero does not clear an earlier choice, it keeps it. For example 3072 is stored as
    // "SSLEnabledProtocols=3072", and a later 0 changes nothing. Empty cipher suites and an empty
    // temporary path are treated the same way.
    void SetSSLEnabledProtocols(const int& protocols) override
    {
        if (protocols != 0)
            mProtocolsSetting = GBuffer("SSLEnabledProtocols=") + GBuffer(protocols);
    }
    void SetSSLEnabledCipherSuites(const GBuffer& suites) override
    {
        if (suites.GetLength() > 0)
            mCipherSuitesSetting = GBuffer("SSLEnabledCipherSuites=") + suites;
    }
    void SetTempFilePath(const GBuffer& path) override
    {
        if (path.GetLength() > 0)
            mTempFileSetting = GBuffer("TempFilePath=") + path;
    }
    void SetKeepAlive(bool keepAlive) override { mKeepAlive = keepAlive; }
    // Zero turns chunked encoding off, because ApplyChunking takes an empty setting as "no
    // chunks". A size of 16384 is stored as "ChunkSize=16384".
    void SetChunkSize(int size) override
    {
        mChunkSizeSetting = GBuffer();
        if (size != 0)
            mChunkSizeSetting = GBuffer("ChunkSize=") + GBuffer(static_cast<unsigned int>(size));
    }
    // Sets the select wait to 0 before events are processed, and once only while the flag stays
    // cleared. The next ApplyConfiguration sees the cleared flag and puts back 20 for the request.
    void DoEvents() override
    {
        if (mSelectWaitApplied)
        {
            mHolder->Config("SelectWaitMillis=0");
            mSelectWaitApplied = false;
        }
        mHolder->DoEvents();
    }

    // Does nothing without a download file. It must follow the component's reset, as it does in
    // PrepareBody and Delete.
    void ApplyLocalFile() override
    {
        if (!mDownloadFile.IsEmpty())
            Check(mHolder->SetLocalFile(NativeBytes(mDownloadFile)));
    }

    // Writes the settings that are sent as configuration strings. The protocol and cipher settings
    // are skipped while empty, which leaves the component's own choice in place, while the
    // switches are written in both states so that an earlier value cannot linger.
    void ApplyConfiguration() override
    {
        mHolder->Config(mIPVersionSetting);
        mHolder->Config(mEncodeURL ? "EncodeURL=true" : "EncodeURL=false");
        if (mProtocolsSetting.GetLength() > 0)
            mHolder->Config(mProtocolsSetting.GetCString());
        if (mCipherSuitesSetting.GetLength() > 0)
            mHolder->Config(mCipherSuitesSetting.GetCString());
        mHolder->Config(mKeepAlive ? "KeepAlive=true" : "KeepAlive=false");
        mHolder->Config(mInternalSecurityAPI ? "UseInternalSecurityAPI=true"
                                             : "UseInternalSecurityAPI=false");
        if (!mSelectWaitApplied)
        {
            mHolder->Config("SelectWaitMillis=20");
            mSelectWaitApplied = true;
        }
        ApplyChunking([this](const char* setting) { mHolder->Config(setting); });
    }

protected:
    // Detaches the holder on every way out of a request.
    struct DetachGuard
    {
        GNIPWorksDepHTTPImp<HTTP>& mHolder;
        ~DetachGuard() { mHolder.Detach(); }
    };

    GNIPWorksDepHTTPImp<HTTP>& Holder() { return *mHolder; }
    bool IsAborted() const { return mLastOperation == kAborted; }

    // The error check of a result, with the holder's last error text.
    void Check(int result) { CheckWith(result, mHolder->GetLastError()); }
    // Takes the error text as an argument so that a variant can check a result from a different
    // component. The abort flag goes along, so the thrown error can tell a cancelled request from
    // a failed one.
    void CheckWith(int result, const std::string& lastError)
    {
        GNThrowHTTPError(GNHTTPErrorCode(result, lastError), IsAborted());
    }

    // The messages are cleared first, so what GetMessages returns later belongs to this request,
    // including messages from the reset itself.
    void Reset()
    {
        mHolder->ClearMessages();
        Check(mHolder->Reset());
    }

    GBuffer Utf8URL() const { return mURL.GetBytes(GUTF8Encoding::GetInstance()); }

    // Joins pairs as name=value with '&' between them: (a, 1) and (b, 2) give "a=1&b=2". No
    // escaping happens here, and an empty table gives an empty buffer.
    static GBuffer JoinPairs(const GTable<GBufferPair>& pairs)
    {
        GBuffer joined;
        for (int i = 0; i < pairs.GetCount(); ++i)
        {
            if (i > 0)
                joined += "&";
            joined += pairs[i].first;
            joined += "=";
            joined += pairs[i].second;
        }
        return joined;
    }

    // Adds the query with the right separator. With the query "a=1", "/p" becomes "/p?a=1",
    // "/p?x=2" becomes "/p?x=2&a=1", and "/p?x=2&" gets no second '&'. With no parameters the URL
    // is returned unchanged.
    GBuffer RequestURL(bool withQuery) const
    {
        GBuffer url = Utf8URL();
        const GBuffer query = withQuery ? JoinPairs(mQueryParameters) : GBuffer();
        if (query.GetLength() == 0)
            return url;
        if (url.FindChar('?') < 0)
            url += "?";
        else if (url.GetLength() == 0 || url.GetData()[url.GetLength() - 1] != '&')
            url += "&";
        url += query;
        return url;
    }

    // With keep-alive on, the port, server and scheme of the previous request are put back before
    // the new URL is set, since the component was reset in between. They are read back after
    // SetURL in either mode, so switching keep-alive on later already finds the last target. On
    // the first request they are empty or zero and are skipped.
    void URLStep(const GBuffer& url)
    {
        if (mKeepAlive)
        {
            if (mSavedPort != 0)
                mHolder->SetURLPort(mSavedPort);
            if (!mSavedServer.IsEmpty())
                mHolder->SetURLServer(mSavedServer);
            if (!mSavedScheme.IsEmpty())
                mHolder->SetURLScheme(mSavedScheme);
        }
        mHolder->SetURL(url);
        mSavedPort = mHolder->GetURLPort();
        mSavedServer = mHolder->GetURLServer();
        mSavedScheme = mHolder->GetURLScheme();
    }

    // URL, headers, time-out, proxy, authentication and configuration.
    void ConnectionSteps(const GBuffer& url)
    {
        URLStep(url);
        HeadersStep();
        TimeoutStep();
        ProxyStep();
        AuthenticationStep();
        ApplyConfiguration();
    }

    void HeadersStep() { mHolder->SetOtherHeaders(mRequestHeaders); }
    void TimeoutStep() { mHolder->SetTimeout(mTimeout); }

    void ProxyStep()
    {
        // With the proxy off, the port, server, user and password are still written, as 8080 and
        // empty values, so that nothing from an earlier proxied request remains on the component.
        mHolder->SetProxyPort(mProxyOn ? mProxyPort : 8080);
        mHolder->SetProxyServer(mProxyOn ? mProxyHost.GetBytes(GUTF8Encoding::GetInstance()) : GBuffer());
        mHolder->SetAuthScheme(mProxyOn ? mProxyKind : 0);
        mHolder->SetProxyUser(mProxyOn ? mProxyUser.GetBytes(GUTF8Encoding::GetInstance()) : GBuffer());
        mHolder->SetProxyPassword(mProxyOn ? mProxyPassword.GetBytes(GUTF8Encoding::GetInstance())
                                           : GBuffer());
        if (mProxyOn)
            mHolder->SetProxyTunnel();
        else
            mHolder->SetProxySSL(0);
    }

    // Schemes 0, 1, 4 and 5 send user and password, 2 and 6 send the prepared authorization value,
    // and any other scheme sends no credentials. The first failing call ends the chain, and its
    // result is the one checked.
    void AuthenticationStep()
    {
        int result = mHolder->SetAuthScheme(mAuthScheme);
        if (result == 0)
        {
            if (mAuthScheme == 0 || mAuthScheme == 1 || mAuthScheme == 4 || mAuthScheme == 5)
            {
                result = mHolder->SetUser(mUser.GetBytes(GUTF8Encoding::GetInstance()));
                if (result == 0)
                    result = mHolder->SetPassword(mPassword.GetBytes(GUTF8Encoding::GetInstance()));
            }
            else if (mAuthScheme == 2 || mAuthScheme == 6)
                result = mHolder->SetAuthorization(mAuthorization);
        }
        Check(result);
    }

    // The component receives the address of the caller's buffer, so the buffer must live until
    // DetachGuard runs at the end of the request.
    void Attach(GBuffer& response, GProgressor* progress)
    {
        mHolder->SetResponse(&response, mDownloadFile.IsEmpty() ? 0 : kResponseCap);
        mHolder->AttachProgress(progress);
    }

    // An error page goes into the download file when the kit left none
    // there; a continued download's files are never touched by it.
    void ErrorBody(int result, GBuffer& response, GNIPWorksHTTPResumer* /*resumer*/,
                   const GBuffer& statusLine)
    {
        // Without a download file the response is the caller's result and is left alone. An
        // existing file is not overwritten with an error page.
        if (mDownloadFile.IsEmpty() || GFileSystem::FileExistsNoThrow(mDownloadFile))
            return;
        if (result != 0)
        {
            if (result == kHTTPErrorCode)
            {
                GNHTTPStatusLine status;
                // The page is saved for statuses 400 to 599 with a body that did not reach the
                // cap. A body of exactly 5242880 bytes counts as cut off, so it is not written.
                if (GNParseHTTPStatusLine(std::string_view(statusLine.GetData(), statusLine.GetLength()),
                                          status) &&
                    status.mCode >= 400 && status.mCode <= 599 && response.GetLength() > 0 &&
                    response.GetLength() != kResponseCap)
                {
                    try
                    {
                        GFileOutStream out(mDownloadFile, true);
                        out.Write(response);
                    }
                    catch (const GException&)
                    {
                    }
                }
            }
            // After a failure a body below the cap stays in the response for the caller to read. A
            // capped body, or the body of a successful request, is cleared below.
            if (response.GetLength() != kResponseCap)
                return;
        }
        response = GBuffer();
    }

    void Unlock()
    {
        if (!mDownloadFile.IsEmpty() && GFileSystem::FileExistsNoThrow(mDownloadFile))
            GFileSystem::SetLocked(mDownloadFile, false);
    }

    // Body preparation of Put and the plain Post.
    void PrepareBody()
    {
        Check(mHolder->Reset());
        // Raw post data wins over the form fields, which are sent only when there is no raw data.
        // With neither, no content type is set here.
        if (mPostData.GetLength() == 0)
        {
            const GBuffer form = JoinPairs(mFormFields);
            if (form.GetLength() > 0)
            {
                mHolder->SetContentType(GBuffer("application/x-www-form-urlencoded"));
                mHolder->SetPostData(form);
            }
        }
        else
        {
            mHolder->SetContentType(mContentType);
            mHolder->SetPostData(mPostData);
        }
        // One file at most is attached: the first entry of mFiles, or the first of mFileNames when
        // mFiles is empty. Further entries are not used here.
        if (mFiles.GetCount() > 0)
            Check(mHolder->SetAttachedFile(NativeBytes(mFiles[0].path)));
        else if (mFileNames.GetCount() > 0)
            Check(mHolder->SetAttachedFile(mFileNames[0].second));
        // Everything from here on must come after the Reset above. The local file and
        // configuration steps are virtual calls.
        ApplyLocalFile();
        TimeoutStep();
        URLStep(Utf8URL());
        HeadersStep();
        ProxyStep();
        AuthenticationStep();
        ApplyConfiguration();
        mHolder->SetRedirectCountdown(GNIPWorksDepHTTPImp<HTTP>::kRedirectsAllowed);
    }

    // Takes the Config call as a callable, so the same chunking rule serves both the HTTP and the
    // upload component.
    template <class Configure> void ApplyChunking(Configure&& configure)
    {
        if (mChunkSizeSetting.GetLength() == 0)
            configure("UseChunkedEncoding=false");
        else
        {
            configure("UseChunkedEncoding=true");
            configure(mChunkSizeSetting.GetCString());
        }
    }

    static bool ParseStatus(const GBuffer& line, GString& version, int& code, GString& reason)
    {
        GNHTTPStatusLine status;
        if (!GNParseHTTPStatusLine(std::string_view(line.GetData(), line.GetLength()), status))
            return false;
        version = ToGString(status.mVersion, GUTF8Encoding::GetInstance());
        code = status.mCode;
        if (status.mHasReason)
            reason = ToGString(status.mReason, GUTF8Encoding::GetInstance());
        return true;
    }

    // Splits the component's joined messages at line feeds. Two lines give two entries, a trailing
    // line feed gives an empty last entry, and empty text gives an empty table instead of one
    // empty message.
    static void KeptMessages(const GNIPWorksComponentBase& component, GTable<GString>& messages)
    {
        GString joined;
        component.GetMessages(joined);
        messages.RemoveAll();
        const std::string text = ToStdString(joined, GUTF8Encoding::GetInstance());
        if (text.empty())
            return;
        size_t start = 0;
        for (;;)
        {
            const size_t end = text.find('\n', start);
            messages.Append(ToGString(text.substr(start, end == std::string::npos ? end : end - start),
                                      GUTF8Encoding::GetInstance()));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    static GBuffer NativeBytes(const GPathName& path) { return ToGBuffer(path.GetNativeBytes()); }

    std::unique_ptr<GNIPWorksDepHTTPImp<HTTP>> mHolder;
    GString mURL;
    GString mSavedScheme;
    GString mSavedServer;
    // With mSavedScheme and mSavedServer, the target of the last request as the component parsed
    // it. Zero and empty mean no request yet.
    int mSavedPort = 0;
    int mAuthScheme = 0;
    GBuffer mAuthorization;
    GString mUser;
    GString mPassword;
    GBuffer mRequestHeaders;
    GBuffer mPostData;
    GBuffer mContentType;
    bool mProxyOn = false;
    GString mProxyHost;
    int mProxyPort = 8080;
    GString mProxyUser;
    GString mProxyPassword;
    int mProxyKind = 0;
    GTable<GBufferPair> mQueryParameters;
    GTable<GBufferPair> mFormFields;
    GTable<GNHTTPFile> mFiles;
    GTable<GBufferPair> mFileNames;
    GPathName mDownloadFile;
    // Atomic because Abort writes it from another thread while the request's thread reads it in
    // its error check.
    std::atomic<int> mLastOperation{kNone};
    int mTimeout = 60;
    bool mResume = false;
    GPathName mResumeFolder;
    bool mEncodeURL = true;
    const char* mIPVersionSetting = "UseIPv6=0";
    GBuffer mProtocolsSetting;
    bool mKeepAlive = false;
    GBuffer mChunkSizeSetting;
    GBuffer mCipherSuitesSetting;
    // Sent by the multipart client's ApplyConfiguration, not by the one in this class.
    GBuffer mTempFileSetting;
    bool mInternalSecurityAPI = false;
    // True while the component holds the 20 ms select wait. It starts true because the constructor
    // sets that value.
    bool mSelectWaitApplied = true;
};
