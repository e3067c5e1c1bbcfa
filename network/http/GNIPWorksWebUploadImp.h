#pragma once

// The upload holder: relays the upload variant's settings to the kit's
// WebUpload component and handles its events during a Post.

#include "foundation/core/GProgressor.h"
#include "network/binding/WebUpload.h"
#include "network/http/GNHTTPHolderRules.h"
#include "network/http/GNHTTPTransferRules.h"
#include "network/http/GNIPWorksBaseWebUploadImp.h"
#include "network/component/GNKitText.h"

#include <climits>

template <class WebUpload>
class GNIPWorksWebUploadImp : public GNHTTPHolderRules<GNIPWorksBaseWebUploadImp<WebUpload>>
{
public:
    explicit GNIPWorksWebUploadImp(int mode) : mMode(mode)
    {
        WebUpload::Config("UsePlatformCertVerification=False");
        WebUpload::Config("DontFoldHeaders=True");
    }
    ~GNIPWorksWebUploadImp() override = default;

    void SetURL(const GBuffer& url) override { WebUpload::SetURL(GNBufferToStdString(url)); }
    void SetOtherHeaders(const GBuffer& headers) override
    {
        WebUpload::SetOtherHeaders(GNBufferToStdString(headers));
    }
    int SetUser(const GBuffer& user) override { return WebUpload::SetUser(GNBufferToStdString(user)); }
    int SetPassword(const GBuffer& password) override
    {
        return WebUpload::SetPassword(GNBufferToStdString(password));
    }
    int SetAuthorization(const GBuffer& value) override
    {
        return WebUpload::SetAuthorization(GNBufferToStdString(value));
    }
    int SetLocalFile(const GBuffer& file) override
    {
        return WebUpload::SetLocalFile(GNBufferToStdString(file));
    }
    GBuffer GetStatusLine() override { return GNStdStringToBuffer(WebUpload::GetStatusLine()); }
    GBuffer GetParsedHeaderField(int index) override
    {
        return GNStdStringToBuffer(WebUpload::GetParsedHeaderField(index));
    }
    GBuffer GetParsedHeaderValue(int index) override
    {
        return GNStdStringToBuffer(WebUpload::GetParsedHeaderValue(index));
    }
    void Config(const char* setting) override { WebUpload::Config(setting); }
    int AddFileVar(const GBuffer& name, const GBuffer& file) override
    {
        return WebUpload::AddFileVar(GNBufferToStdString(name), GNBufferToStdString(file));
    }
    int AddFormVar(const GBuffer& name, const GBuffer& value) override
    {
        return WebUpload::AddFormVar(GNBufferToStdString(name), GNBufferToStdString(value));
    }

    void Attach(GBuffer* response, int cap, GProgressor* progress)
    {
        mResponse = response;
        mCap = cap;
        mProgress = progress;
        if (progress != nullptr)
        {
            mProgressBase = progress->GetValue();
            if (progress->GetMaximum() == -1)
                progress->SetMaximum(INT64_MAX);
        }
    }
    void Detach()
    {
        mResponse = nullptr;
        mCap = 0;
        mProgress = nullptr;
    }
    int GetMode() const { return mMode; }

    int FireTransfer(int, int64_t, int, const char* data, int length) override
    {
        if (mResponse != nullptr)
            GNHTTPAppendCapped(*mResponse, mCap, data, length);
        return 0;
    }
    int FireUploadProgress(int percentDone) override
    {
        if (mProgress != nullptr)
            mProgress->SetValue(GNHTTPProgressValue(mProgressBase, mProgress->GetMaximum(), percentDone));
        return 0;
    }

private:
    GBuffer* mResponse = nullptr;
    int mCap = 0;
    GProgressor* mProgress = nullptr;
    int64_t mProgressBase = 0;
    int mMode;
};
