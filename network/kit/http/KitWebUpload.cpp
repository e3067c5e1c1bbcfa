#include "network/kit/http/KitWebUpload.h"

#include "network/kit/common/KitErrors.h"

#include <cerrno>
#include <unistd.h>

namespace gnkit
{
KitWebUpload::KitWebUpload(GNKitEventSink sink, void* object) : KitHTTPBase(sink, object)
{
    using namespace GNKitWebUpload;
    mEvents = {kConnected, kError, kRedirect, kSSLServerAuthentication, 0, kTransfer, kUploadProgress};
}

void* KitWebUpload::Get(int property, int index, int* outLength, int64_t* outValue64)
{
    using namespace GNKitWebUpload;
    static const std::string kNone;
    switch (property)
    {
    case kAuthScheme:
        return ReturnInteger(mAuthScheme);
    case kLocalFile:
        return ReturnText(mLocalFile, outLength);
    case kOtherHeaders:
        return ReturnText(mOtherHeaders, outLength);
    case kParsedHeaderCount:
        return ReturnInteger(static_cast<long long>(mHeaders.size()));
    case kParsedHeaderField:
    case kParsedHeaderValue:
        if (index < 0 || static_cast<size_t>(index) >= mHeaders.size())
            return ReturnText(kNone, outLength);
        return ReturnText(property == kParsedHeaderField ? mHeaders[index].mName : mHeaders[index].mValue,
                          outLength);
    case kStatusLine:
        return ReturnText(mStatusLine, outLength);
    case kTimeout:
        return ReturnInteger(mTimeout);
    case kTransferEvents:
        if (outValue64 != nullptr)
            *outValue64 = mTransferEvents;
        return ReturnInteger(mTransferEvents);
    case kURL:
        return ReturnText(mURL, outLength);
    case kProxyServer:
        return ReturnText(mProxyServer, outLength);
    case kProxyPort:
        return ReturnInteger(mProxyPort);
    case kProxySSL:
        return ReturnInteger(mProxySSL);
    default:
        return nullptr;
    }
}

int KitWebUpload::Set(int property, int /*index*/, const void* value, int length)
{
    using namespace GNKitWebUpload;
    const long long integer = static_cast<long long>(reinterpret_cast<intptr_t>(value));
    switch (property)
    {
    case kAuthorization:
        mAuthorization = TextParam(value, length);
        break;
    case kAuthScheme:
        mAuthScheme = static_cast<int>(integer);
        break;
    case kLocalFile:
        mLocalFile = TextParam(value, length);
        break;
    case kOtherHeaders:
        mOtherHeaders = TextParam(value, length);
        break;
    case kPassword:
        mPassword = TextParam(value, length);
        break;
    case kTimeout:
        if (integer < 0)
            return Fail(kGNKitErrorInvalidArgument);
        mTimeout = static_cast<int>(integer);
        break;
    case kTransferEvents:
        mTransferEvents = value != nullptr ? *static_cast<const int64_t*>(value) : 0;
        break;
    case kURL:
        mURL = TextParam(value, length);
        break;
    case kUser:
        mUser = TextParam(value, length);
        break;
    case kProxyPort:
        mProxyPort = static_cast<int>(integer);
        break;
    case kProxyServer:
        mProxyServer = TextParam(value, length);
        break;
    case kProxyUser:
        mProxyUser = TextParam(value, length);
        break;
    case kProxyPassword:
        mProxyPassword = TextParam(value, length);
        break;
    case kProxySSL:
        mProxySSL = static_cast<int>(integer);
        break;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
    return kGNKitOK;
}

int KitWebUpload::AddPart(int paramCount, void* params[], int lengths[], bool isFile)
{
    if (paramCount < 2 || params[0] == nullptr || params[1] == nullptr)
        return Fail(kGNKitErrorInvalidArgument);
    FormPart part{TextParam(params[0], lengths != nullptr ? lengths[0] : 0),
                  TextParam(params[1], lengths != nullptr ? lengths[1] : 0), isFile};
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
        return Perform(Verb::kPost, mURL);
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}
} // namespace gnkit
