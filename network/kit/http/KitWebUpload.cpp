/*
 * Collects files and form fields as parts and posts them to one URL through the request engine of
 * KitHTTPBase. Properties and methods arrive as numbers: the shared ones go to the base class, and
 * the URL and the part list are handled here. The URL and the parts must be set before the upload
 * method runs, because Perform takes its body from mFormParts.
 */
#include "network/kit/http/KitWebUpload.h"

#include "network/kit/common/KitErrors.h"

#include <cerrno>
#include <unistd.h>

namespace gnkit
{
namespace
{
// The values are matched to the fields of PropertyNumbers by position, so both lists must keep the
// same order; a swap would still compile.
const KitHTTPBase::PropertyNumbers kNumbers = {
    GNKitWebUpload::kAuthorization,     GNKitWebUpload::kAuthScheme,
    GNKitWebUpload::kLocalFile,         GNKitWebUpload::kOtherHeaders,
    GNKitWebUpload::kPassword,          GNKitWebUpload::kUser,
    GNKitWebUpload::kTimeout,           GNKitWebUpload::kTransferEvents,
    GNKitWebUpload::kProxyPort,         GNKitWebUpload::kProxyServer,
    GNKitWebUpload::kProxyUser,         GNKitWebUpload::kProxyPassword,
    GNKitWebUpload::kProxySSL,          GNKitWebUpload::kParsedHeaderCount,
    GNKitWebUpload::kParsedHeaderField, GNKitWebUpload::kParsedHeaderValue,
    GNKitWebUpload::kStatusLine};
} // namespace

KitWebUpload::KitWebUpload(GNKitEventSink sink, void* object) : KitHTTPBase(sink, object)
{
    using namespace GNKitWebUpload;
    // Also filled by position: the 0 stands for mStartTransfer, an event this component does not
    // raise.
    mEvents = {kConnected, kError, kRedirect, kSSLServerAuthentication, 0, kTransfer, kUploadProgress};
}

void* KitWebUpload::Get(int property, int index, int* outLength, int64_t* outValue64)
{
    bool found = false;
    void* shared = GetShared(kNumbers, property, index, outLength, outValue64, found);
    if (found)
        return shared;
    return property == GNKitWebUpload::kURL ? ReturnText(mURL, outLength) : nullptr;
}

int KitWebUpload::Set(int property, int /*index*/, const void* value, int length)
{
    // The base class is asked first, and found tells its answer apart from a null or zero result
    // that is a real value.
    bool found = false;
    const int shared = SetShared(kNumbers, property, value, length, found);
    if (found)
        return shared;
    if (property != GNKitWebUpload::kURL)
        return Fail(kGNKitErrorInvalidArgument);
    mURL = TextParam(value, length);
    return kGNKitOK;
}

int KitWebUpload::AddPart(int paramCount, void* params[], int lengths[], bool isFile)
{
    if (paramCount < 2 || params[0] == nullptr || params[1] == nullptr)
        return Fail(kGNKitErrorInvalidArgument);
    FormPart part{TextParam(params[0], lengths != nullptr ? lengths[0] : 0),
                  TextParam(params[1], lengths != nullptr ? lengths[1] : 0), isFile};
    // Readability is checked when the part is added, so a bad path fails here with its errno code
    // and leaves the list unchanged. Only the path is stored.
    if (isFile && access(part.mValue.c_str(), R_OK) != 0)
        return Fail(ErrnoToCode(errno));
    mFormParts.push_back(std::move(part));
    return kGNKitOK;
}

int KitWebUpload::Do(int method, int paramCount, void* params[], int lengths[], int64_t* /*outValue64*/)
{
    using namespace GNKitWebUpload;
    switch (method)
    {
    case kAddFileVar:
        return AddPart(paramCount, params, lengths, true);
    case kAddFormVar:
        return AddPart(paramCount, params, lengths, false);
    case kConfig:
        return paramCount >= 1 ? Configure(static_cast<const char*>(params[0]))
                               : Fail(kGNKitErrorInvalidArgument);
    case kInterrupt:
        Interrupt();
        return kGNKitOK;
    case kReset:
        ResetRequest();
        return kGNKitOK;
    case kUpload:
        // The verb is fixed to POST; the parts in mFormParts make the body a multipart form.
        return Perform(Verb::kPost, mURL);
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}
} // namespace gnkit
