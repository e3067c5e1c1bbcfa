/*
 * Checks that a shutdown ends client calls already waiting on a socket and makes later ones fail
 * until the registry is opened again. CallAndWait plays the server's side of a call: it attaches a
 * gSOAP context, connects, sends a request head and waits for a reply. The registry's state is
 * static and shared by all tests, so each one ends by opening it.
 */
#include "server/clients/GCVCCallRegistry.h"

#include "protocol/testsupport/LoopbackHttp.h"

#include <gtest/gtest.h>
#include <stdsoap2.h>

#include <chrono>
#include <future>
#include <string>

namespace
{
// Sends a request head and waits for an answer, as a call to a client does.
int CallAndWait(int port)
{
    struct soap* context = soap_new();
    context->connect_timeout = 30;
    // Positive gSOAP timeouts are in seconds, so without a shutdown the wait could last an hour.
    context->recv_timeout = 3600;
    context->send_timeout = 3600;
    GCVCCallRegistry::Attach(context);
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port);
    int error = soap_connect(context, endpoint.c_str(), "");
    if (error == SOAP_OK)
        error = soap_end_send(context);
    if (error == SOAP_OK)
        error = soap_begin_recv(context);
    // The context must leave the registry before it is freed, whether or not the call succeeded.
    GCVCCallRegistry::Detach(context);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    return error;
}

class GCVCCallRegistryTest : public ::testing::Test
{
protected:
    void TearDown() override { GCVCCallRegistry::Open(); }
};

TEST_F(GCVCCallRegistryTest, ShutDownEndsACallToAClientThatNeverAnswers)
{
    soaptest::LoopbackListener silent;
    auto call = std::async(std::launch::async, [&] { return CallAndWait(silent.GetPort()); });
    const int accepted = silent.Accept();
    ASSERT_GE(accepted, 0);
    // Only once the request has left is the call surely waiting on the socket.
    EXPECT_FALSE(soaptest::ReceiveHttpMessage(accepted).empty());

    GCVCCallRegistry::ShutDown();
    ASSERT_EQ(call.wait_for(std::chrono::milliseconds(soaptest::kWaitMilliseconds)),
              std::future_status::ready);
    EXPECT_NE(call.get(), SOAP_OK);
    soaptest::CloseSocket(accepted);
}

TEST_F(GCVCCallRegistryTest, CallsAfterTheShutDownFailWithoutConnecting)
{
    soaptest::LoopbackListener listener;
    GCVCCallRegistry::ShutDown();
    EXPECT_TRUE(GCVCCallRegistry::IsShutDown());
    EXPECT_EQ(CallAndWait(listener.GetPort()), SOAP_TCP_ERROR);
    // A zero wait suffices: the call has already returned, so a connection would be pending by
    // now.
    EXPECT_EQ(listener.Accept(0), -1);

    GCVCCallRegistry::Open();
    EXPECT_FALSE(GCVCCallRegistry::IsShutDown());
}
} // namespace
