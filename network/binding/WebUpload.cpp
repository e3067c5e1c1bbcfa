#include "network/binding/WebUpload.h"

#include "network/binding/HTTPEvents.h"

using namespace gn_http_events;

WebUpload::WebUpload() : GNKitObject(GNKitComponent::kWebUpload) {}

WebUpload::~WebUpload() = default;

int WebUpload::AddFileVar(const std::string& name, const std::string& file)
{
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
    switch (eventID)
    {
    case GNKitWebUpload::kConnected:
        if (paramCount < 2)
            return 0;
        return FireConnected(static_cast<int>(IntegerParam(params[0])), TextParam(params[1], 0));
    case GNKitWebUpload::kError:
        if (paramCount < 2)
            return 0;
        return FireError(static_cast<int>(IntegerParam(params[0])), TextParam(params[1], 0));
    case GNKitWebUpload::kRedirect:
    {
        if (paramCount < 2)
            return 0;
        bool accept = ReadAccept(params[1]);
        const int result = FireRedirect(TextParam(params[0], 0), accept);
        WriteAccept(params[1], accept);
        return result;
    }
    case GNKitWebUpload::kSSLServerAuthentication:
    {
        if (paramCount < 5)
            return 0;
        bool accept = ReadAccept(params[4]);
        const int result =
            FireSSLServerAuthentication(TextParam(params[0], lengths[0]), TextParam(params[1], 0),
                                        TextParam(params[2], 0), TextParam(params[3], 0), accept);
        WriteAccept(params[4], accept);
        return result;
    }
    case GNKitWebUpload::kTransfer:
        if (paramCount < 4)
            return 0;
        return FireTransfer(static_cast<int>(IntegerParam(params[0])), IntegerParam(params[1]),
                            static_cast<int>(IntegerParam(params[2])), static_cast<const char*>(params[3]),
                            lengths[3]);
    case GNKitWebUpload::kUploadProgress:
        if (paramCount < 1)
            return 0;
        return FireUploadProgress(static_cast<int>(IntegerParam(params[0])));
    default:
        return 0;
    }
}

int WebUpload::FireConnected(int, const std::string&)
{
    return 0;
}

int WebUpload::FireError(int, const std::string&)
{
    return 0;
}

int WebUpload::FireRedirect(const std::string&, bool&)
{
    return 0;
}

int WebUpload::FireSSLServerAuthentication(const std::string&, const std::string&, const std::string&,
                                           const std::string&, bool&)
{
    return 0;
}

int WebUpload::FireTransfer(int, int64_t, int, const char*, int)
{
    return 0;
}

int WebUpload::FireUploadProgress(int)
{
    return 0;
}
