/*
 * Routes the HTTP component's events to virtual handlers, trying the shared HTTPEvents dispatch
 * first and then the one event handled here.
 */
#include "network/binding/HTTP.h"

HTTP::HTTP() : GNKitEventObject(GNKitComponent::kHTTP) {}

HTTP::~HTTP() = default;

int HTTP::HandleEvent(int eventID, int paramCount, void* params[], int lengths[])
{
    // These values are positional, so their order must match what Numbers expects.
    static const Numbers kNumbers = {GNKitHTTP::kConnected, GNKitHTTP::kError, GNKitHTTP::kRedirect,
                                     GNKitHTTP::kSSLServerAuthentication, GNKitHTTP::kTransfer};
    int result = 0;
    if (DispatchShared(kNumbers, eventID, paramCount, params, lengths, result))
        return result;
    // The count is checked before params[0] is read.
    if (eventID == GNKitHTTP::kStartTransfer && paramCount >= 1)
        return FireStartTransfer(static_cast<int>(IntegerParam(params[0])));
    return 0;
}

int HTTP::FireStartTransfer(int)
{
    return 0;
}
