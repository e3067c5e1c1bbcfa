#include "network/front/GNHTTPFactory.h"

#include "network/binding/HTTP.h"
#include "network/binding/WebUpload.h"
#include "network/http/GNIPWorksHTTPMimeImp.h"
#include "network/http/GNIPWorksHTTPNoMimeImp.h"
#include "network/http/PNLinuxIPWorksHTTPConnectionTestImp.h"
#include "network/multipart/GNIPWorksMultipartFormImp.h"

#include <memory>

GNHTTPImp* GNNewIPWorksHTTP(bool withUpload, int mode)
{
    auto holder = std::make_unique<GNIPWorksDepHTTPImp<HTTP>>(mode);
    if (!withUpload)
        return new GNIPWorksHTTPNoMimeImp<HTTP>(holder.release());
    // Only the upload component gets these; the client gives its HTTP
    // component the same three itself.
    auto upload = std::make_unique<GNIPWorksWebUploadImp<WebUpload>>(mode);
    upload->Config("InterruptImmediately=False");
    upload->SetTransferEvents(1);
    upload->Config("SelectWaitMillis=20");
    // The allocation comes before the releases: a failed one leaves both
    // holders to their owners here.
    return new GNIPWorksHTTPMimeImp<HTTP, WebUpload>(holder.release(), upload.release());
}

GNMultipartFormImp* GNNewIPWorksMultipartForm()
{
    return new GNIPWorksMultipartFormImp();
}

PNLinuxHTTPConnectionTestImp* GNNewIPWorksHTTPConnectionTest()
{
    return new PNLinuxIPWorksHTTPConnectionTestImp();
}
