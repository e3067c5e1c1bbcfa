#pragma once

// The HTTP component holder: relays the client's settings and requests to
// the kit's HTTP component and handles its events while a request runs. It
// collects the body into the buffer the client lends it (up to a cap),
// reports progress, hands the body of a continued download to the resumer
// (2xx answers only: an error page never becomes part of the file), limits
// redirects and refuses any certificate the kit did not verify.

#include "foundation/core/GHashTable.h"
#include "foundation/core/GProgressor.h"
#include "network/binding/HTTP.h"
#include "network/http/GNIPWorksBaseHTTPImp.h"
#include "network/http/GNIPWorksHTTPResumer.h"
#include "network/http/GNHTTPStatus.h"
#include "network/http/GNHTTPHolderRules.h"
#include "network/http/GNHTTPTransferRules.h"
#include "network/component/GNKitText.h"

#include <climits>
#include <mutex>

template <class HTTP> class GNIPWorksDepHTTPImp : public GNHTTPHolderRules<GNIPWorksBaseHTTPImp<HTTP>>
{
public:
    static constexpr int kRedirectsAllowed = 10;

    explicit GNIPWorksDepHTTPImp(int mode) : mMode(mode)
    {
        HTTP::Config("UsePlatformCertVerification=False");
    }
    ~GNIPWorksDepHTTPImp() override = default;

    bool IsValid() override { return true; }
    void SetProxyTunnel() override { HTTP::SetProxySSL(3); }
    GString GetURLServer() override { return GNUTF8ToString(HTTP::GetURLServer()); }
    void SetURLServer(const GString& server) override { HTTP::SetURLServer(GNStringToUTF8(server)); }
    GString GetURLScheme() override { return GNUTF8ToString(HTTP::GetURLScheme()); }
    void SetURLScheme(const GString& scheme) override { HTTP::SetURLScheme(GNStringToUTF8(scheme)); }
    void SetProxyServer(const GBuffer& server) override { HTTP::SetProxyServer(GNBufferToStdString(server)); }
    void SetProxyUser(const GBuffer& user) override { HTTP::SetProxyUser(GNBufferToStdString(user)); }
    void SetProxyPassword(const GBuffer& password) override
    {
        HTTP::SetProxyPassword(GNBufferToStdString(password));
    }
    void SetURL(const GBuffer& url) override { HTTP::SetURL(GNBufferToStdString(url)); }
    void SetOtherHeaders(const GBuffer& headers) override
    {
        HTTP::SetOtherHeaders(GNBufferToStdString(headers));
    }
    void SetRange(const GBuffer& range) override { HTTP::SetRange(GNBufferToStdString(range)); }
    void SetContentType(const GBuffer& type) override { HTTP::SetContentType(GNBufferToStdString(type)); }
    int SetPostData(const GBuffer& data) override { return HTTP::SetPostData(GNBufferToStdString(data)); }
    int SetLocalFile(const GBuffer& file) override { return HTTP::SetLocalFile(GNBufferToStdString(file)); }
    int SetUser(const GBuffer& user) override { return HTTP::SetUser(GNBufferToStdString(user)); }
    int SetPassword(const GBuffer& password) override
    {
        return HTTP::SetPassword(GNBufferToStdString(password));
    }
    int SetAuthorization(const GBuffer& value) override
    {
        return HTTP::SetAuthorization(GNBufferToStdString(value));
    }
    int SetAttachedFile(const GBuffer& file) override
    {
        return HTTP::SetAttachedFile(GNBufferToStdString(file));
    }
    int Head(const GBuffer& url) override { return HTTP::Head(GNBufferToStdString(url)); }
    int Get(const GBuffer& url) override { return HTTP::Get(GNBufferToStdString(url)); }
    int Delete(const GBuffer& url) override { return HTTP::Delete(GNBufferToStdString(url)); }
    int Put(const GBuffer& url) override { return HTTP::Put(GNBufferToStdString(url)); }
    int Post(const GBuffer& url) override { return HTTP::Post(GNBufferToStdString(url)); }
    void Config(const char* setting) override { HTTP::Config(setting); }
    GBuffer GetStatusLine() override { return GNStdStringToBuffer(HTTP::GetStatusLine()); }
    GBuffer GetParsedHeaderField(int index) override
    {
        return GNStdStringToBuffer(HTTP::GetParsedHeaderField(index));
    }
    GBuffer GetParsedHeaderValue(int index) override
    {
        return GNStdStringToBuffer(HTTP::GetParsedHeaderValue(index));
    }

    // The client's request-time state.
    void SetResponse(GBuffer* response, int cap)
    {
        mResponse = response;
        mCap = cap;
    }
    void AttachResumer(GNIPWorksHTTPResumer* resumer)
    {
        std::lock_guard<std::mutex> hold(mLock);
        mResumer = resumer;
        mResumeThisAnswer = true;
    }
    void DetachResumer() { AttachResumer(nullptr); }
    void AttachProgress(GProgressor* progress)
    {
        mProgress = progress;
        if (progress == nullptr)
            return;
        if (progress->GetValue() == -1)
            progress->SetValue(0);
        {
            std::lock_guard<std::mutex> hold(mLock);
            mProgressBase = mResumer != nullptr ? mResumer->GetProgressPercent() : progress->GetValue();
        }
        if (progress->GetMaximum() == -1)
            progress->SetMaximum(INT64_MAX);
    }
    void Detach()
    {
        mResponse = nullptr;
        mCap = 0;
        mProgress = nullptr;
    }
    int GetMode() const { return mMode; }

    // Events.
    int FireTransfer(int direction, int64_t, int percentDone, const char* data, int length) override
    {
        if (mProgress != nullptr)
            mProgress->SetValue(GNHTTPProgressValue(mProgressBase, mProgress->GetMaximum(), percentDone));
        if (direction != 1)
            return 0;
        {
            std::lock_guard<std::mutex> hold(mLock);
            if (mResumer != nullptr && mResumeThisAnswer)
                mResumer->WriteData(data, length);
        }
        if (mResponse != nullptr)
            GNHTTPAppendCapped(*mResponse, mCap, data, length);
        return 0;
    }

    int FireStartTransfer(int direction) override
    {
        std::lock_guard<std::mutex> hold(mLock);
        if (direction != 1 || mResumer == nullptr)
            return 0;
        GNHTTPStatusLine status;
        const bool success =
            GNParseHTTPStatusLine(HTTP::GetStatusLine(), status) && status.mCode >= 200 && status.mCode < 300;
        mResumeThisAnswer = success;
        if (!success)
            return 0;
        GHashTable<GBuffer, GBuffer> headers;
        const int count = HTTP::GetParsedHeaderCount();
        for (int i = 0; i < count; ++i)
            headers.Set(GetParsedHeaderField(i), GetParsedHeaderValue(i));
        mResumer->StartTransfer(headers);
        return 0;
    }

private:
    GBuffer* mResponse = nullptr;
    int mCap = 0;
    GNIPWorksHTTPResumer* mResumer = nullptr;
    bool mResumeThisAnswer = true;
    std::mutex mLock;
    GProgressor* mProgress = nullptr;
    int64_t mProgressBase = 0;
    int mMode;
};
