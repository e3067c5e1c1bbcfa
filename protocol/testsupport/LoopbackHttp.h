#pragma once

// Raw HTTP exchanges on 127.0.0.1 for tests of the SOAP services: what goes
// on the wire is checked byte for byte, not only through our own generated
// code. Every wait is bounded.

#include "foundation/platform/unix/PUNIXFileDescriptor.h"

#include <string>
#include <thread>

namespace soaptest
{

// Long enough for a loaded sanitizer build; a test that hits it fails.
inline constexpr int kWaitMilliseconds = 30000;

// The local port of a bound socket; 0 when it cannot be read.
int GetSocketPort(int socket);

// A listening socket on 127.0.0.1 with an ephemeral port.
class LoopbackListener
{
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int GetPort() const { return mPort; }
    // The accepted connection, or -1 when none arrived in time.
    int Accept(int timeoutMilliseconds = kWaitMilliseconds);

private:
    PUNIXFileDescriptor mSocket;
    int mPort = 0;
};

// A connection to 127.0.0.1:port, or -1.
int ConnectLoopback(int port);
bool SendAll(int socket, const std::string& bytes);
// Everything the peer sends until it closes (or the wait runs out).
std::string ReceiveUntilClosed(int socket, int timeoutMilliseconds = kWaitMilliseconds);
// One HTTP message: the head and as many body bytes as Content-Length says.
std::string ReceiveHttpMessage(int socket, int timeoutMilliseconds = kWaitMilliseconds);
void CloseSocket(int socket);

// Connects, sends the bytes and returns what comes back until the peer
// closes.
std::string Exchange(int port, const std::string& request);

// A stand-in server for one connection: records the request and answers
// the canned bytes, then closes.
class CannedHttpServer
{
public:
    explicit CannedHttpServer(std::string answer);
    ~CannedHttpServer();

    int GetPort() const { return mListener.GetPort(); }
    std::string GetURL() const;
    // The recorded request, once the exchange is over.
    const std::string& WaitForRequest();

private:
    LoopbackListener mListener;
    std::string mAnswer;
    std::string mRequest;
    std::thread mThread;
};

// An HTTP POST of a SOAP 1.1 envelope (declaring the four SOAP namespaces
// and the service's prefix) with the given body content.
std::string MakeSoapRequest(const std::string& bodyContent,
                            const std::string& serviceURI = "http://www.velmora.com/QCManager",
                            const std::string& servicePrefix = "GCVAS");
// An HTTP 200 answer of a SOAP envelope with the given body content.
std::string MakeSoapAnswer(const std::string& bodyContent,
                           const std::string& serviceURI = "http://www.velmora.com/QCManager",
                           const std::string& servicePrefix = "GCVAS");
// An HTTP answer with any body bytes.
std::string MakeHttpAnswer(const std::string& statusLine, const std::string& body);

// "HTTP/1.1 200 OK" and the like; empty when the text holds no HTTP head.
std::string GetStatusLine(const std::string& message);
// The value of a header (case-insensitive name), or "" ; found false when absent.
std::string GetHeader(const std::string& message, const std::string& name, bool* found = nullptr);
// What follows the empty line after the head.
std::string GetHttpBody(const std::string& message);
// The content of SOAP-ENV:Body, without the Body element itself.
std::string GetSoapBodyContent(const std::string& message);
// The start tag of the element with that name, e.g. "<SOAP-ENV:Envelope ...>".
std::string GetStartTag(const std::string& message, const std::string& name);
// How many times the text occurs.
int CountOccurrences(const std::string& text, const std::string& what);

} // namespace soaptest
