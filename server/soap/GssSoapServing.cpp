#include "server/soap/GssSoapServer.h"

#include "envH.h"

#include "server/net/platform/PLinuxPeerSendFlags.h"
#include "server/soap/platform/PLinuxSoapSockets.h"

#include <cstdio>
#include <sstream>

namespace GssSoapServing
{
size_t ReadFromMemory(struct soap* context, char* buffer, size_t length)
{
    auto* input = static_cast<MemoryInput*>(context->user);
    if (input == nullptr || input->mOffset >= input->mBytes->size())
        return 0;
    const size_t count = std::min(length, input->mBytes->size() - input->mOffset);
    std::memcpy(buffer, input->mBytes->data() + input->mOffset, count);
    input->mOffset += count;
    return count;
}

int SendBounded(struct soap* context, const char* data, size_t length)
{
    auto* input = static_cast<MemoryInput*>(context->user);
    if (input == nullptr)
        return SOAP_EOF;
    if (PLinuxSendAll(context->socket, data, length, context->socket_flags, input->mSendBound))
        return SOAP_OK;
    context->errnum = errno;
    return SOAP_EOF;
}

namespace
{
// The runtime shuts a connection down both ways before it closes it. The
// request was read whole, so there is nothing to wait for from the peer:
// the worker is free as soon as the answer is sent.
int ShutDownAnswered(struct soap*, SOAP_SOCKET socket, int how)
{
    if (how == SOAP_SHUT_RDWR)
    {
        PLinuxShutDownAnswered(socket);
        return 0;
    }
    return PLinuxShutDown(socket, how);
}

// The peer's address and port as the runtime's own accept records them: the
// connection was accepted by our reader, and the handlers call clients back
// at that address.
void RecordPeer(struct soap* context, const PLinuxPeerAddress& peer)
{
    (void)std::snprintf(context->host, sizeof context->host, "%s", peer.mHost.c_str());
    context->ip = peer.mIp;
    context->port = peer.mPort;
}
} // namespace

void Prepare(struct soap* context, MemoryInput& input, const GssgsoapWorker& job,
             const GssSoapServerBase& server)
{
    const int socket = job.GetSocket();
    RecordPeer(context, job.GetPeerAddress());
    ApplySoapLimits(context);
    AcceptOnlyRequests(context);
    context->recv_maxlength = server.GetMaxRequestBytes();
    context->user = &input;
    context->frecv = ReadFromMemory;
    context->socket = socket;
    context->socket_flags = PLinuxPeerSendFlags();
    // The socket stays non-blocking; the answer's sends bound their own
    // waits, so the runtime need not poll before each.
    input.mSendBound = server.GetSendTimeout();
    context->fsend = SendBounded;
    context->fshutdownsocket = ShutDownAnswered;
    context->send_timeout = 0;
    context->recv_timeout = 0;
    // One request per connection: the next would have to be read first.
    context->keep_alive = 0;
    context->max_keep_alive = 0;
}

void AnswerWithClientFault(struct soap* context, const char* text)
{
    // The runtime sends no fault to a peer that has shut its sending side
    // down, yet such a peer still reads the answer.
    context->fpoll = nullptr;
    soap_begin(context);
    if (soap_begin_recv(context) != SOAP_OK && context->error != SOAP_OK && context->error < SOAP_STOP)
    {
        soap_send_fault(context);
        return;
    }
    // The envelope is not read, so the fault names its SOAP version itself.
    if (context->version == 0)
        context->version = 1;
    soap_sender_fault(context, text, nullptr);
    soap_send_fault(context);
}

GString FaultText(struct soap* context)
{
    std::ostringstream text;
    soap_stream_fault(context, text);
    const std::string bytes = text.str();
    return GString::FromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

void Finish(struct soap* context)
{
    if (soap_valid_socket(context->socket))
    {
        PLinuxCloseAnswered(context->socket);
        context->socket = SOAP_INVALID_SOCKET;
    }
    context->user = nullptr;
}
} // namespace GssSoapServing
