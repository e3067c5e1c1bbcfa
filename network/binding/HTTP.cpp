#include "network/binding/HTTP.h"

#include "network/binding/HTTPEvents.h"

using namespace gn_http_events;

HTTP::HTTP() : GNKitObject(GNKitComponent::kHTTP) {}

HTTP::~HTTP() = default;

int HTTP::HandleEvent(int eventID, int paramCount, void* params[], int lengths[])
{
    switch (eventID)
    {
    case GNKitHTTP::kConnected:
        if (paramCount < 2)
            return 0;
        return FireConnected(static_cast<int>(IntegerParam(params[0])), TextParam(params[1], 0));
    case GNKitHTTP::kError:
        if (paramCount < 2)
            return 0;
        return FireError(static_cast<int>(IntegerParam(params[0])), TextParam(params[1], 0));
    case GNKitHTTP::kRedirect:
    {
        if (paramCount < 2)
            return 0;
        bool accept = ReadAccept(params[1]);
        const int result = FireRedirect(TextParam(params[0], 0), accept);
        WriteAccept(params[1], accept);
        return result;
    }
    case GNKitHTTP::kSSLServerAuthentication:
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
    case GNKitHTTP::kStartTransfer:
        if (paramCount < 1)
            return 0;
        return FireStartTransfer(static_cast<int>(IntegerParam(params[0])));
    case GNKitHTTP::kTransfer:
        if (paramCount < 4)
            return 0;
        return FireTransfer(static_cast<int>(IntegerParam(params[0])), IntegerParam(params[1]),
                            static_cast<int>(IntegerParam(params[2])), static_cast<const char*>(params[3]),
                            lengths[3]);
    default:
        return 0;
    }
}

int HTTP::FireConnected(int, const std::string&)
{
    return 0;
}

int HTTP::FireError(int, const std::string&)
{
    return 0;
}

int HTTP::FireRedirect(const std::string&, bool&)
{
    return 0;
}

int HTTP::FireSSLServerAuthentication(const std::string&, const std::string&, const std::string&,
                                      const std::string&, bool&)
{
    return 0;
}

int HTTP::FireStartTransfer(int)
{
    return 0;
}

int HTTP::FireTransfer(int, int64_t, int, const char*, int)
{
    return 0;
}
