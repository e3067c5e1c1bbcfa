/*
 * Drives the kit's WebSocket server and turns its events into calls of the stored functions.
 * Listen, Disconnect and Send clear the message list first and add the kit's last error when they
 * fail. Incoming fragments gather in a map under their connection's id, and an entry goes when its
 * message is complete or its connection ends. The message and disconnect functions are not told
 * which connection the event came from.
 */
#include "network/websocket/GNIPWorksWSServerImp.h"

#include "foundation/text/GUTF8Encoding.h"
#include "network/websocket/GNWSEventLoop.h"

#include <string>

namespace
{
GString KitText(const char* text)
{
    return GString::FromUTF8(text != nullptr ? text : "");
}
} // namespace

GNIPWorksWSServerImp::GNIPWorksWSServerImp(int mode) : mMode(mode)
{
    Config(kGNWSNoWait);
    Config("UsePlatformCertVerification=False");
}

GNIPWorksWSServerImp::~GNIPWorksWSServerImp() = default;

void GNIPWorksWSServerImp::SetConnectedFunction(ConnectedFunction function)
{
    mOnConnected = std::move(function);
}

void GNIPWorksWSServerImp::SetMessageFunction(MessageFunction function)
{
    mOnMessage = std::move(function);
}

void GNIPWorksWSServerImp::SetDisconnectedFunction(DisconnectedFunction function)
{
    mOnDisconnected = std::move(function);
}

void GNIPWorksWSServerImp::SetErrorFunction(ErrorFunction function)
{
    mOnError = std::move(function);
}

void GNIPWorksWSServerImp::RunEventLoop()
{
    GNRunWSEventLoop(
        mLoopRunning, [this](const char* setting) { Config(setting); },
        [this] { return GetConnectionCount() != 0; }, [this] { DoKitEvents(); });
}

bool GNIPWorksWSServerImp::StopEventLoop()
{
    // The result is the flag's old value, so a second call for the same loop gives false.
    return mLoopRunning.exchange(false);
}

bool GNIPWorksWSServerImp::Failed()
{
    AddMessage(KitText(WSServer::GetLastError()));
    return false;
}

bool GNIPWorksWSServerImp::Disconnect(int connectionId)
{
    ClearMessages();
    // The kit reports success as 0; any other result goes through Failed, which adds the error
    // text.
    return DisconnectKit(connectionId) == 0 || Failed();
}

bool GNIPWorksWSServerImp::IsConnected(int connectionId)
{
    return IsWSConnected(connectionId);
}

bool GNIPWorksWSServerImp::Send(int connectionId, const GBuffer& message, int type)
{
    ClearMessages();
    // The type is set per connection and before the bytes, as the send call does not carry it.
    SetMessageType(connectionId, type);
    return SendBytes(connectionId, message.GetData(), message.GetLength()) == 0 || Failed();
}

GString GNIPWorksWSServerImp::GetMessages()
{
    GString messages;
    GNIPWorksComponentBase::GetMessages(messages);
    return messages;
}

void GNIPWorksWSServerImp::DoEvents()
{
    DoKitEvents();
}

bool GNIPWorksWSServerImp::Listen(const GString& localAddress, int port)
{
    ClearMessages();
    const GBuffer address = localAddress.GetBytes(GUTF8Encoding::GetInstance());
    // The string is built from pointer and length, so c_str gives the kit a zero-terminated
    // address even if the buffer has no zero byte. The temporary lives until ListenOn returns.
    return ListenOn(std::string(address.GetData() != nullptr ? address.GetData() : "",
                                static_cast<size_t>(address.GetLength()))
                        .c_str(),
                    port) == 0 ||
           Failed();
}

int GNIPWorksWSServerImp::GetLocalPort()
{
    return GetListeningPort();
}

int GNIPWorksWSServerImp::FireConnected(int connectionId)
{
    if (mOnConnected)
        mOnConnected(connectionId);
    return 0;
}

int GNIPWorksWSServerImp::FireDisconnected(int connectionId, int statusCode, const char* description)
{
    // Drops an unfinished message, so a later connection with the same id starts with an empty
    // buffer.
    mPendingMessages.erase(connectionId);
    if (mOnDisconnected)
        mOnDisconnected(statusCode, KitText(description));
    return 0;
}

int GNIPWorksWSServerImp::FireDataIn(int connectionId, const char* data, int length, bool final)
{
    if (!mOnMessage)
        return 0;
    // One assembly per connection: interleaved messages stay apart.
    GBuffer& pending = mPendingMessages[connectionId];
    // With "He" on connection 1, a final "Hi" on 2 and a final "llo" on 1, the function gets "Hi"
    // and then "Hello".
    pending.Append(data, length);
    if (final)
    {
        GBuffer message;
        message.Swap(pending);
        // The bytes must be swapped out before this, since erasing the entry ends the buffer that
        // pending refers to. Erasing before the call also leaves nothing behind if the callback
        // throws.
        mPendingMessages.erase(connectionId);
        mOnMessage(message);
    }
    return 0;
}

// The connection id is ignored: the error function gets only the code and the text.
int GNIPWorksWSServerImp::FireError(int, int code, const char* description)
{
    AddMessage(KitText(description));
    if (mOnError)
        mOnError(code, KitText(description));
    return 0;
}
