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

namespace
{
// The peer's address and port as the runtime's own accept records them: the
// connection was accepted by our reader, and the handlers call clients back
// at that address.
void RecordPeer(struct soap* context, int socket)
{
    context->host[0] = '\0';
    context->ip = 0;
    context->port = 0;
    PLinuxPeerAddress peer;
    if (!PLinuxFindPeerAddress(socket, peer))
        return;
    (void)std::snprintf(context->host, sizeof context->host, "%s", peer.mHost.c_str());
    context->ip = peer.mIp;
    context->port = peer.mPort;
}
} // namespace

void Prepare(struct soap* context, MemoryInput& input, int socket, const GssSoapServerBase& server)
{
    RecordPeer(context, socket);
    ApplySoapLimits(context);
    AcceptOnlyRequests(context);
    context->recv_maxlength = server.GetMaxRequestBytes();
    context->user = &input;
    context->frecv = ReadFromMemory;
    context->socket = socket;
    context->socket_flags = PLinuxPeerSendFlags();
    const long long milliseconds = server.GetSendTimeout().count();
    // Negative values are microseconds to the runtime.
    context->send_timeout =
        -static_cast<int>(milliseconds * 1000 > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds * 1000);
    context->recv_timeout = context->send_timeout;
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
