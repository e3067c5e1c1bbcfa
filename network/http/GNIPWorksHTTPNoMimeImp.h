#pragma once

// The plain HTTP client: Post through the same HTTP component, with a raw
// body, or the form fields as a URL-encoded form, plus at most one file sent
// as the whole body. An HTTP error status does not throw: the caller reads it
// with GetStatus.

#include "network/http/GNIPWorksHTTPImp.h"

template <class HTTP> class GNIPWorksHTTPNoMimeImp : public GNIPWorksHTTPImp<HTTP>
{
    using Base = GNIPWorksHTTPImp<HTTP>;

public:
    using Base::Base;

    void SetPostData(const GBuffer& data, const GBuffer& contentType) override
    {
        Base::SetPostData(data, contentType);
    }

    void Post(GBuffer& response, GProgressor* progress) override
    {
        this->mLastOperation = Base::kPost;
        this->Holder().ClearMessages();
        typename Base::DetachGuard detach{this->Holder()};
        this->PrepareBody();
        response = GBuffer();
        this->Attach(response, progress);
        const int result = this->Holder().Post(this->Utf8URL());
        this->ErrorBody(result, response, nullptr, this->Holder().GetStatusLine());
        if (result != Base::kHTTPErrorCode)
            this->Check(result);
        this->Unlock();
    }
};
