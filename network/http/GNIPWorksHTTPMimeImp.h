/*
 * Adds a second component for Post and routes shared calls to whichever of the two is in use. The
 * choice rests on the inherited mLastOperation, which Answering maps to the upload component, the
 * HTTP component or none. The inherited verbs still run in the base class and reach the overridden
 * ApplyLocalFile and ApplyConfiguration through virtual calls, so the operation has to be recorded
 * before either step. After an abort, or before the first request, no component answers.
 */
#pragma once

// The HTTP client with uploads: Post sends every file, file name and form
// field as a part of a multipart form through the WebUpload component. The
// status, header, message, error and abort operations answer for the
// component that served the last request.

#include "network/http/GNIPWorksHTTPImp.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/http/GNIPWorksWebUploadImp.h"

template <class HTTP, class WebUpload> class GNIPWorksHTTPMimeImp : public GNIPWorksHTTPImp<HTTP>
{
    using Base = GNIPWorksHTTPImp<HTTP>;

public:
    // Takes ownership of both pointers: the holder goes to the base class, the upload component
    // stays here.
    GNIPWorksHTTPMimeImp(GNIPWorksDepHTTPImp<HTTP>* holder, GNIPWorksWebUploadImp<WebUpload>* upload)
        : Base(holder), mUpload(upload)
    {
    }
    ~GNIPWorksHTTPMimeImp() override { mUpload.reset(); }

    // Raw post data cannot be sent as a form.
    void SetPostData(const GBuffer&, const GBuffer&) override {}

    // Repeats the base class's request steps on the upload component, with the settings kept in
    // the base. Setting the operation first is essential: with any other value, ApplyLocalFile and
    // ApplyConfiguration below would configure the HTTP component or nothing at all.
    void Post(GBuffer& response, GProgressor* progress) override
    {
        this->mLastOperation = Base::kPost;
        mUpload->ClearMessages();
        // Detaches the caller's buffer and progress on every way out, including when a CheckUpload
        // throws halfway through the setup.
        struct Detach
        {
            GNIPWorksWebUploadImp<WebUpload>& mUpload;
            ~Detach() { mUpload.Detach(); }
        } detach{*mUpload};
        CheckUpload(mUpload->Reset());
        ApplyLocalFile();
        // Unlike the base class's PrepareBody, which takes a single file, this adds every entry of
        // both tables, in the order files, file names, form fields. A part that is refused ends
        // the request before anything is uploaded.
        for (const GNHTTPFile& file : this->mFiles)
            CheckUpload(mUpload->AddFileVar(file.name, Base::NativeBytes(file.path)));
        for (const GBufferPair& file : this->mFileNames)
            CheckUpload(mUpload->AddFileVar(file.first, file.second));
        for (const GBufferPair& field : this->mFormFields)
            CheckUpload(mUpload->AddFormVar(field.first, field.second));
        mUpload->SetTimeout(this->mTimeout);
        response = GBuffer();
        mUpload->Attach(&response, this->mDownloadFile.IsEmpty() ? 0 : Base::kResponseCap, progress);
        ApplyConfiguration();
        mUpload->SetRedirectCountdown(GNIPWorksDepHTTPImp<HTTP>::kRedirectsAllowed);
        mUpload->SetURL(this->Utf8URL());
        mUpload->SetOtherHeaders(this->mRequestHeaders);
        // As in the base class, the values are written even with the proxy off, to replace those
        // of an earlier request.
        mUpload->SetProxyPort(this->mProxyOn ? this->mProxyPort : 8080);
        mUpload->SetProxyServer(this->mProxyOn ? ToStdString(this->mProxyHost, GUTF8Encoding::GetInstance())
                                               : std::string());
        mUpload->SetProxyUser(this->mProxyOn ? ToStdString(this->mProxyUser, GUTF8Encoding::GetInstance())
                                             : std::string());
        mUpload->SetProxyPassword(
            this->mProxyOn ? ToStdString(this->mProxyPassword, GUTF8Encoding::GetInstance()) : std::string());
        mUpload->SetProxySSL(this->mProxyOn ? 3 : 0);
        const int scheme = this->mAuthScheme;
        int result = mUpload->SetAuthScheme(scheme);
        // The same grouping of schemes as in the base class's AuthenticationStep. A failure in
        // setting the scheme skips the credentials and is reported by the check below.
        if (result == 0 && (scheme == 0 || scheme == 1 || scheme == 4 || scheme == 5))
        {
            result = mUpload->SetUser(this->mUser.GetBytes(GUTF8Encoding::GetInstance()));
            if (result == 0)
                result = mUpload->SetPassword(this->mPassword.GetBytes(GUTF8Encoding::GetInstance()));
        }
        else if (result == 0 && (scheme == 2 || scheme == 6))
            result = mUpload->SetAuthorization(this->mAuthorization);
        CheckUpload(result);
        const int uploaded = mUpload->Upload();
        // Runs before the check, because the check may throw and the error page has to be in the
        // download file by then. The status line comes from the upload component, not from the
        // base class's holder.
        this->ErrorBody(uploaded, response, nullptr, mUpload->GetStatusLine());
        CheckUpload(uploaded);
    }

    // False with untouched outputs when no component answers, as when the status line cannot be
    // parsed.
    bool GetStatus(GString& version, int& code, GString& reason) override
    {
        switch (Answering())
        {
        case kUploadComponent:
            return Base::ParseStatus(mUpload->GetStatusLine(), version, code, reason);
        case kHTTPComponent:
            return Base::GetStatus(version, code, reason);
        default:
            return false;
        }
    }
    void GetLastError(GString& text) override
    {
        // The qualified call picks the version of GetLastError in GNKitEventObject explicitly.
        // When no component answers, the text keeps the value the caller passed in.
        if (Answering() == kUploadComponent)
            text = ToGString(mUpload->GNKitEventObject::GetLastError(), GUTF8Encoding::GetInstance());
        else if (Answering() == kHTTPComponent)
            Base::GetLastError(text);
    }
    // When no component answers, the table is left as it is and not emptied.
    void GetMessages(GTable<GString>& messages) override
    {
        if (Answering() == kUploadComponent)
            Base::KeptMessages(*mUpload, messages);
        else if (Answering() == kHTTPComponent)
            Base::GetMessages(messages);
    }
    void Abort() override
    {
        // Read before the operation is overwritten: once kAborted is stored, Answering returns
        // kNoComponent and nothing would be interrupted. For the same reason a second Abort finds
        // nothing to do.
        const int answering = Answering();
        this->mLastOperation = Base::kAborted;
        if (answering == kHTTPComponent)
        {
            this->Holder().DetachResumer();
            this->Holder().Interrupt();
        }
        else if (answering == kUploadComponent)
            mUpload->Interrupt();
    }
    // The inherited name and value getters check their index against this virtual count, so it has
    // to answer for the same component as they do. Zero makes every index invalid when no
    // component answers.
    int GetResponseHeaderCount() override
    {
        switch (Answering())
        {
        case kUploadComponent:
            return mUpload->GetParsedHeaderCount();
        case kHTTPComponent:
            return Base::GetResponseHeaderCount();
        default:
            return 0;
        }
    }
    void GetResponseHeaderName(int index, GBuffer& name) override
    {
        // The base version checks the index itself, so the range test is needed only on the upload
        // branch.
        if (Answering() == kHTTPComponent)
            Base::GetResponseHeaderName(index, name);
        else if (Answering() == kUploadComponent && index >= 0 && index < GetResponseHeaderCount())
            name = mUpload->GetParsedHeaderField(index);
    }
    void GetResponseHeaderValue(int index, GBuffer& value) override
    {
        if (Answering() == kHTTPComponent)
            Base::GetResponseHeaderValue(index, value);
        else if (Answering() == kUploadComponent && index >= 0 && index < GetResponseHeaderCount())
            value = mUpload->GetParsedHeaderValue(index);
    }
    // The base version throws on the HTTP component's error text, while this branch uses
    // CheckUpload so that the text comes from the component that failed.
    void ApplyLocalFile() override
    {
        if (Answering() == kHTTPComponent)
            Base::ApplyLocalFile();
        else if (Answering() == kUploadComponent && !this->mDownloadFile.IsEmpty())
            CheckUpload(mUpload->SetLocalFile(Base::NativeBytes(this->mDownloadFile)));
    }
    // Base requests arrive here through the virtual call and are passed back to the base version.
    // For a Post the same settings go to the upload component, plus the temporary file path.
    void ApplyConfiguration() override
    {
        if (Answering() == kHTTPComponent)
        {
            Base::ApplyConfiguration();
            return;
        }
        if (Answering() != kUploadComponent)
            return;
        GNIPWorksWebUploadImp<WebUpload>& upload = *mUpload;
        upload.Config(this->mIPVersionSetting);
        upload.Config(this->mEncodeURL ? "EncodeURL=true" : "EncodeURL=false");
        upload.Config(this->mKeepAlive ? "KeepAlive=true" : "KeepAlive=false");
        upload.Config(this->mInternalSecurityAPI ? "UseInternalSecurityAPI=true"
                                                 : "UseInternalSecurityAPI=false");
        if (this->mProtocolsSetting.GetLength() > 0)
            upload.Config(this->mProtocolsSetting.GetCString());
        if (this->mCipherSuitesSetting.GetLength() > 0)
            upload.Config(this->mCipherSuitesSetting.GetCString());
        if (this->mTempFileSetting.GetLength() > 0)
            upload.Config(this->mTempFileSetting.GetCString());
        this->ApplyChunking([&upload](const char* setting) { upload.Config(setting); });
    }

private:
    enum Answer
    {
        kNoComponent,
        kHTTPComponent,
        kUploadComponent,
    };

    // Depends on the numbering of Operation: kPut (2) to kDelete (5) form the HTTP range, while
    // kNone (0) and kAborted (6) fall outside it.
    int Answering() const
    {
        // Copied once, so both tests see the same value even if Abort changes the atomic in
        // between.
        const int operation = this->mLastOperation;
        if (operation == Base::kPost)
            return kUploadComponent;
        if (operation >= Base::kPut && operation <= Base::kDelete)
            return kHTTPComponent;
        return kNoComponent;
    }

    // Pairs the result with the upload component's own error text. The inherited Check would read
    // the text of the HTTP component instead.
    void CheckUpload(int result) { this->CheckWith(result, mUpload->GNKitEventObject::GetLastError()); }

    std::unique_ptr<GNIPWorksWebUploadImp<WebUpload>> mUpload;
};
