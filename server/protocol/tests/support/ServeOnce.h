#pragma once

// Runs a SOAP service (management or synchronisation) on 127.0.0.1
// (ephemeral port) for one accepted connection, served on a thread of its
// own.

#include "protocol/testsupport/LoopbackHttp.h"

#include <functional>
#include <string>
#include <thread>

template <class Service> class ServedConnection
{
public:
    explicit ServedConnection(Service& service) : mService(service)
    {
        // Every wait of the runtime is bounded, so a broken test fails
        // instead of hanging.
        mService.accept_timeout = 30;
        mService.recv_timeout = 30;
        mService.send_timeout = 30;
        mBound = soap_valid_socket(mService.bind("127.0.0.1", 0, 10));
        mPort = mBound ? soaptest::GetSocketPort(mService.master) : 0;
        mThread = std::thread(
            [this]
            {
                if (soap_valid_socket(mService.accept()))
                {
                    mAccepted = true;
                    mResult = mService.serve();
                }
                mService.destroy();
            });
    }

    ~ServedConnection() { Join(); }

    void Join()
    {
        if (mThread.joinable())
            mThread.join();
    }

    bool IsBound() const { return mBound; }
    int GetPort() const { return mPort; }
    // serve()'s result once joined.
    int GetResult() const { return mResult; }
    bool WasAccepted() const { return mAccepted; }

private:
    Service& mService;
    bool mBound = false;
    bool mAccepted = false;
    int mPort = 0;
    int mResult = -12345;
    std::thread mThread;
};

// Sends the raw request to a freshly served connection and returns the whole
// answer (status line, head and body).
template <class Service>
std::string ServeRaw(Service& service, const std::string& request, int* result = nullptr)
{
    ServedConnection connection(service);
    if (!connection.IsBound())
        return "not bound";
    std::string answer = soaptest::Exchange(connection.GetPort(), request);
    connection.Join();
    if (result)
        *result = connection.GetResult();
    return answer;
}
