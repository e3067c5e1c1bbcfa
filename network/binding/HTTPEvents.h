#pragma once

// The events the HTTP and WebUpload components share, as virtual handlers
// (the defaults do nothing), and their decoding from the kit's parameters.

#include <cstdint>
#include <string>

class HTTPEvents
{
public:
    virtual ~HTTPEvents();

    virtual int FireConnected(int statusCode, const std::string& description);
    virtual int FireError(int code, const std::string& description);
    virtual int FireRedirect(const std::string& location, bool& accept);
    virtual int FireSSLServerAuthentication(const std::string& certificate, const std::string& subject,
                                            const std::string& issuer, const std::string& status,
                                            bool& accept);
    virtual int FireTransfer(int direction, int64_t bytesTransferred, int percentDone, const char* data,
                             int length);

protected:
    // The component's numbers of the shared events.
    struct Numbers
    {
        int mConnected;
        int mError;
        int mRedirect;
        int mSSLServerAuthentication;
        int mTransfer;
    };

    // Hands a shared event to its handler; false for an event of another kind.
    bool DispatchShared(const Numbers& numbers, int eventID, int paramCount, void* params[], int lengths[],
                        int& result);
};
