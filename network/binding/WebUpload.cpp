/*
 * Marshals upload calls into the parallel pointer and length arrays the kit takes, and routes the
 * kit's event numbers back to virtual handlers. HandleEvent offers an event to the shared HTTP
 * dispatch first, then to the upload's own progress handler.
 */
#include "network/binding/WebUpload.h"

WebUpload::WebUpload() : GNKitEventObject(GNKitComponent::kWebUpload) {}

WebUpload::~WebUpload() = default;

int WebUpload::AddFileVar(const std::string& name, const std::string& file)
{
    // The cast only fits the void* array type. The pointers belong to the caller's strings, and
    // each length sits at the same index as its pointer.
    void* params[] = {const_cast<char*>(name.c_str()), const_cast<char*>(file.c_str())};
    int lengths[] = {static_cast<int>(name.size()), static_cast<int>(file.size())};
    return CallMethod(GNKitWebUpload::kAddFileVar, 2, params, lengths);
}

int WebUpload::AddFormVar(const std::string& name, const std::string& value)
{
    void* params[] = {const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())};
    int lengths[] = {static_cast<int>(name.size()), static_cast<int>(value.size())};
    return CallMethod(GNKitWebUpload::kAddFormVar, 2, params, lengths);
}

int WebUpload::HandleEvent(int eventID, int paramCount, void* params[], int lengths[])
{
    static const Numbers kNumbers = {GNKitWebUpload::kConnected, GNKitWebUpload::kError,
                                     GNKitWebUpload::kRedirect, GNKitWebUpload::kSSLServerAuthentication,
                                     GNKitWebUpload::kTransfer};
    int result = 0;
    // When the shared dispatch takes the event, its handler's answer comes back in result.
    if (DispatchShared(kNumbers, eventID, paramCount, params, lengths, result))
        return result;
    // The count is tested before params[0] is read; an event with no parameter falls through to 0.
    if (eventID == GNKitWebUpload::kUploadProgress && paramCount >= 1)
        return FireUploadProgress(static_cast<int>(IntegerParam(params[0])));
    return 0;
}

int WebUpload::FireUploadProgress(int)
{
    return 0;
}
