/*
 * Drives the kit's WebSocket client and turns its events into calls of the stored functions. Text
 * crosses to and from the kit as UTF-8. Connect, Disconnect and Send clear the message list first
 * and add the kit's last error when they fail, so GetMessages then tells about the latest
 * operation and the events since. Incoming fragments gather in one buffer until the final one
 * arrives; Connect and a disconnection empty it.
 */
#include "network/websocket/GNIPWorksWSClientImp.h"
#include "foundation/text/GStdStringBridge.h"

#include "foundation/text/GUTF8Encoding.h"
#include "network/websocket/GNWSEventLoop.h"

#include <cstring>
#include <string>

namespace
{
constexpr int kProxyTLSAutomatic = 3;

// A null text from the kit becomes an empty string.
GString KitText(const char* text)
{
    return GString::FromUTF8(text != nullptr ? text : "");
}
} // namespace

GNIPWorksWSClientImp::GNIPWorksWSClientImp(int mode) : mMode(mode)
{
    Config(kGNWSNoWait);
    Config("UsePlatformCertVerification=False");
}

GNIPWorksWSClientImp::~GNIPWorksWSClientImp() = default;

void GNIPWorksWSClientImp::SetConnectedFunction(ConnectedFunction function)
{
    mOnConnected = std::move(function);
}

void GNIPWorksWSClientImp::SetMessageFunction(MessageFunction function)
{
    mOnMessage = std::move(function);
}

void GNIPWorksWSClientImp::SetDisconnectedFunction(DisconnectedFunction function)
{
    mOnDisconnected = std::move(function);
}

void GNIPWorksWSClientImp::SetErrorFunction(ErrorFunction function)
{
    mOnError = std::move(function);
}

void GNIPWorksWSClientImp::RunEventLoop()
{
    GNRunWSEventLoop(
        mLoopRunning, [this](const char* setting) { Config(setting); }, [this] { return IsConnected(); },
        [this] { DoKitEvents(); });
}

bool GNIPWorksWSClientImp::StopEventLoop()
{
    // The exchange reads and clears the flag in one step, so of several callers stopping the same
    // loop only one gets true.
    return mLoopRunning.exchange(false);
}

// The result is false so that a caller can chain it after a kit call: a result of 0 skips it, any
// other records the error and fails.
bool GNIPWorksWSClientImp::Failed()
{
    AddMessage(KitText(WSClient::GetLastError()));
    return false;
}

bool GNIPWorksWSClientImp::Connect(const GString& url)
{
    ClearMessages();
    // Fragments left from an earlier connection must not become the start of this one's first
    // message.
    mPendingMessage = GBuffer();
    return ConnectTo(ToStdString(url, GUTF8Encoding::GetInstance()).c_str()) == 0 || Failed();
}

bool GNIPWorksWSClientImp::Disconnect()
{
    ClearMessages();
    return DisconnectKit() == 0 || Failed();
}

bool GNIPWorksWSClientImp::IsConnected()
{
    return IsWSConnected();
}

bool GNIPWorksWSClientImp::Send(const GBuffer& message, int type)
{
    ClearMessages();
    // The message type is set on the component, not passed with the bytes, so it has to come
    // first.
    SetMessageType(type);
    return SendBytes(message.GetData(), message.GetLength()) == 0 || Failed();
}

GString GNIPWorksWSClientImp::GetMessages()
{
    GString messages;
    // The base's overload fills its argument; it needs the qualified name because the method here
    // hides it.
    GNIPWorksComponentBase::GetMessages(messages);
    return messages;
}

void GNIPWorksWSClientImp::DoEvents()
{
    DoKitEvents();
}

void GNIPWorksWSClientImp::SetProxy(const GString& server, const GString& user, const GString& password,
                                    int port)
{
    SetProxyPort(port);
    SetProxyServer(ToStdString(server, GUTF8Encoding::GetInstance()).c_str());
    SetProxyFromEnvironment(false);
    SetProxyUser(ToStdString(user, GUTF8Encoding::GetInstance()).c_str());
    SetProxyPassword(ToStdString(password, GUTF8Encoding::GetInstance()).c_str());
    SetProxySSL(kProxyTLSAutomatic);
}

int GNIPWorksWSClientImp::FireConnected(int statusCode, const char* description)
{
    if (mOnConnected)
        mOnConnected(statusCode, KitText(description));
    return 0;
}

int GNIPWorksWSClientImp::FireDisconnected(int statusCode, const char* description)
{
    mPendingMessage = GBuffer();
    if (mOnDisconnected)
        mOnDisconnected(statusCode, KitText(description));
    return 0;
}

int GNIPWorksWSClientImp::FireDataIn(const char* data, int length, bool final)
{
    // Without a message function the bytes are dropped, not kept for one set later.
    if (!mOnMessage)
        return 0;
    // "He" with final false and then "llo" with final true give one call with "Hello".
    mPendingMessage.Append(data, length);
    if (final)
    {
        GBuffer message;
        // The member is emptied before the call, so a callback that throws or connects again
        // leaves no old bytes for the next message.
        message.Swap(mPendingMessage);
        mOnMessage(message);
    }
    return 0;
}

// A null status counts as a failed check.
int GNIPWorksWSClientImp::FireSSLServerAuthentication(const char* status, int&)
{
    // The kit's verdict stands; a failed check is only recorded.
    if (status == nullptr || std::strcmp(status, "OK") != 0)
        AddMessage(KitText(status));
    return 0;
}

int GNIPWorksWSClientImp::FireError(int code, const char* description)
{
    AddMessage(KitText(description));
    if (mOnError)
        mOnError(code, KitText(description));
    return 0;
}
