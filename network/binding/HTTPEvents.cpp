/*
 * Decodes the events shared by several kit components into typed virtual calls. DispatchShared
 * compares the event number with the numbers its caller supplies, unpacks the untyped slots and
 * calls the matching Fire handler. Its return value says whether the event was recognised, while
 * the handler's own answer travels in result. Accept flags go both ways: they are read before the
 * handler runs and written back after it.
 */
#include "network/binding/HTTPEvents.h"

#include "network/binding/GNKitEventObject.h"

namespace
{
long long IntegerParam(void* param)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(param));
}

// A positive length copies exactly that many bytes, zeros included; otherwise the text runs to its
// terminator. For the bytes a, b, 0, c, d, length 5 gives all five and length 0 gives "ab".
std::string TextParam(void* param, int length)
{
    if (param == nullptr)
        return std::string();
    return length > 0 ? std::string(static_cast<const char*>(param), static_cast<size_t>(length))
                      : std::string(static_cast<const char*>(param));
}

// The accept flag of a redirect or certificate event, in and out.
bool ReadAccept(void* param)
{
    return param != nullptr && *static_cast<int*>(param) != 0;
}

void WriteAccept(void* param, bool accept)
{
    if (param != nullptr)
        *static_cast<int*>(param) = accept ? 1 : 0;
}
} // namespace

HTTPEvents::~HTTPEvents() = default;

bool HTTPEvents::DispatchShared(const Numbers& numbers, int eventID, int paramCount, void* params[],
                                int lengths[], int& result)
{
    // Set first, so that result is defined on every path, also when the event is not a shared one.
    result = 0;
    if (eventID == numbers.mConnected || eventID == numbers.mError)
    {
        if (paramCount >= 2)
        {
            const int code = static_cast<int>(IntegerParam(params[0]));
            const std::string text = TextParam(params[1], 0);
            result = eventID == numbers.mConnected ? FireConnected(code, text) : FireError(code, text);
        }
        // True even with too few parameters: the event was recognised, its handler is skipped and
        // result stays 0.
        return true;
    }
    if (eventID == numbers.mRedirect)
    {
        if (paramCount >= 2)
        {
            // The kit's flag is an int but the handler takes a bool reference, hence the local
            // copy. If the handler throws, the write below is not reached and the flag keeps its
            // value.
            bool accept = ReadAccept(params[1]);
            result = FireRedirect(TextParam(params[0], 0), accept);
            WriteAccept(params[1], accept);
        }
        return true;
    }
    if (eventID == numbers.mSSLServerAuthentication)
    {
        if (paramCount >= 5)
        {
            bool accept = ReadAccept(params[4]);
            // Only the certificate uses its length; the other three texts are read up to their
            // terminators.
            result = FireSSLServerAuthentication(TextParam(params[0], lengths[0]), TextParam(params[1], 0),
                                                 TextParam(params[2], 0), TextParam(params[3], 0), accept);
            WriteAccept(params[4], accept);
        }
        return true;
    }
    if (eventID == numbers.mTransfer)
    {
        // The data is passed on as the kit's own pointer, without a copy, so its length must go
        // with it.
        if (paramCount >= 4)
            result = FireTransfer(static_cast<int>(IntegerParam(params[0])), IntegerParam(params[1]),
                                  static_cast<int>(IntegerParam(params[2])),
                                  static_cast<const char*>(params[3]), lengths[3]);
        return true;
    }
    return false;
}

int HTTPEvents::FireConnected(int, const std::string&)
{
    return 0;
}

int HTTPEvents::FireError(int, const std::string&)
{
    return 0;
}

int HTTPEvents::FireRedirect(const std::string&, bool&)
{
    return 0;
}

int HTTPEvents::FireSSLServerAuthentication(const std::string&, const std::string&, const std::string&,
                                            const std::string&, bool&)
{
    return 0;
}

int HTTPEvents::FireTransfer(int, int64_t, int, const char*, int)
{
    return 0;
}
