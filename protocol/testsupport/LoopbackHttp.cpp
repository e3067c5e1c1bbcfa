/*
 * Plays either end of an HTTP exchange over loopback sockets and takes the resulting text apart. A
 * test can send a built request to a server under test with Exchange, or point a client at
 * CannedHttpServer, whose thread accepts one connection, records the request and sends a prepared
 * answer. The message helpers work on plain strings, and the parsing ones return an empty string
 * when the part they look for is absent.
 */
#include "protocol/testsupport/LoopbackHttp.h"

#include "foundation/platform/unix/PUNIXRetry.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace soaptest
{

namespace
{

sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Timeout and poll failure both give false. True can also mean a hangup or an error on the socket,
// which the caller's next recv or accept then reports.
bool WaitReadable(int socket, int timeoutMilliseconds)
{
    pollfd entry{socket, POLLIN, 0};
    return PUNIXRetry(poll, &entry, 1, timeoutMilliseconds) > 0;
}

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be. The length stays the same, and GetHeader depends on that.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Envelope(const std::string& bodyContent, const std::string& serviceURI, const std::string& prefix)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:" +
           prefix + "=\"" + serviceURI +
           "\"><SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
           bodyContent + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

} // namespace

int GetSocketPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Binding to port 0 lets the kernel pick a free port, which is then read back from the socket. If
// a step fails the constructor returns quietly and the port stays 0.
LoopbackListener::LoopbackListener()
{
    mSocket.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = LoopbackAddress(0);
    if (!mSocket.IsValid() ||
        bind(mSocket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(mSocket.Get(), 16) != 0)
        return;
    mPort = GetSocketPort(mSocket.Get());
}

LoopbackListener::~LoopbackListener() = default;

int LoopbackListener::Accept(int timeoutMilliseconds)
{
    if (!mSocket.IsValid() || !WaitReadable(mSocket.Get(), timeoutMilliseconds))
        return -1;
    return PUNIXRetry(accept4, mSocket.Get(), nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectLoopback(int port)
{
    // The wrapper owns the socket until Release, so a failed connect closes it on return, while a
    // successful one hands ownership to the caller.
    PUNIXFileDescriptor s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.IsValid())
        return -1;
    sockaddr_in address = LoopbackAddress(port);
    if (connect(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return -1;
    return s.Release();
}

bool SendAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // A send may take only part of the bytes, hence the loop with an offset. MSG_NOSIGNAL
        // turns a closed peer into an error return, where SIGPIPE would end the test process.
        const ssize_t n = PUNIXRetry(send, socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string ReceiveUntilClosed(int socket, int timeoutMilliseconds)
{
    std::string received;
    char chunk[4096];
    // One deadline covers the whole read. A peer that trickles bytes cannot restart the wait,
    // because each pass polls only for the time left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(socket, static_cast<int>(left.count())))
            break;
        const ssize_t n = PUNIXRetry(recv, socket, chunk, sizeof(chunk), 0);
        // An orderly close and a receive error end the loop alike, and what arrived before is
        // still returned.
        if (n <= 0)
            break;
        received.append(chunk, static_cast<size_t>(n));
    }
    return received;
}

std::string ReceiveHttpMessage(int socket, int timeoutMilliseconds)
{
    std::string received;
    char chunk[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        size_t headEnd = received.find("\r\n\r\n");
        if (headEnd != std::string::npos)
        {
            bool found = false;
            std::string length = GetHeader(received, "Content-Length", &found);
            // The 4 covers the blank line that ends the head. With that line found at offset 100
            // and a Content-Length of 25, the message is complete at 129 bytes. Without the header
            // the body counts as empty and the head alone completes the message.
            size_t want = headEnd + 4 + (found ? std::strtoul(length.c_str(), nullptr, 10) : 0);
            if (received.size() >= want)
                return received;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // Timeout, close and error return the partial text, so the caller has to check what it
        // got.
        if (left.count() <= 0 || !WaitReadable(socket, static_cast<int>(left.count())))
            return received;
        const ssize_t n = PUNIXRetry(recv, socket, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return received;
        received.append(chunk, static_cast<size_t>(n));
    }
}

void CloseSocket(int socket)
{
    PUNIXFileDescriptor closing(socket);
}

std::string Exchange(int port, const std::string& request)
{
    const PUNIXFileDescriptor s(ConnectLoopback(port));
    if (!s.IsValid())
        return std::string();
    // The sending side stays open, as a real client's does: the runtime takes
    // a half-closed peer for gone and answers nothing.
    SendAll(s.Get(), request);
    // The result of the send is not checked: a server may answer and close before taking the whole
    // request, and that answer can still be read here.
    return ReceiveUntilClosed(s.Get());
}

CannedHttpServer::CannedHttpServer(std::string answer) : mAnswer(std::move(answer))
{
    // The thread starts in the constructor body, when the listener and both strings already exist.
    // The listener is listening by then, so a client may connect before the thread reaches Accept.
    mThread = std::thread(
        [this]
        {
            const PUNIXFileDescriptor connection(mListener.Accept());
            if (!connection.IsValid())
                return;
            mRequest = ReceiveHttpMessage(connection.Get());
            SendAll(connection.Get(), mAnswer);
            // Ending the sending side tells a client that reads until close that the answer is
            // complete.
            shutdown(connection.Get(), SHUT_WR);
        });
}

CannedHttpServer::~CannedHttpServer()
{
    if (mThread.joinable())
    {
        // Nobody connected: connect once ourselves so the thread ends.
        CloseSocket(ConnectLoopback(GetPort()));
        mThread.join();
    }
}

std::string CannedHttpServer::GetURL() const
{
    return "http://127.0.0.1:" + std::to_string(GetPort());
}

const std::string& CannedHttpServer::WaitForRequest()
{
    // The join puts the thread's write to mRequest before the read below. Later calls find the
    // thread joined and return the same text.
    if (mThread.joinable())
        mThread.join();
    return mRequest;
}

std::string MakeSoapRequest(const std::string& bodyContent, const std::string& serviceURI,
                            const std::string& servicePrefix)
{
    std::string body = Envelope(bodyContent, serviceURI, servicePrefix);
    // Content-Length is the size of the finished envelope in bytes, so the body must be built
    // before the head.
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\nSOAPAction: \"\"\r\n\r\n" + body;
}

std::string MakeSoapAnswer(const std::string& bodyContent, const std::string& serviceURI,
                           const std::string& servicePrefix)
{
    return MakeHttpAnswer("HTTP/1.1 200 OK", Envelope(bodyContent, serviceURI, servicePrefix));
}

std::string MakeHttpAnswer(const std::string& statusLine, const std::string& body)
{
    return statusLine +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string GetStatusLine(const std::string& message)
{
    if (message.compare(0, 5, "HTTP/") != 0)
        return std::string();
    return message.substr(0, message.find("\r\n"));
}

std::string GetHeader(const std::string& message, const std::string& name, bool* found)
{
    if (found)
        *found = false;
    size_t headEnd = message.find("\r\n\r\n");
    std::string head = Lower(message.substr(0, headEnd));
    // The leading line break and the colon make the whole header name match: "Length" does not
    // match "Content-Length". They also keep the status line out of the search.
    std::string key = "\r\n" + Lower(name) + ":";
    size_t at = head.find(key);
    if (at == std::string::npos)
        return std::string();
    if (found)
        *found = true;
    // The offset was found in the lowercased head but is used on the original message, which keeps
    // the value's own case.
    size_t valueStart = at + key.size();
    size_t valueEnd = message.find("\r\n", valueStart);
    std::string value = message.substr(valueStart, valueEnd - valueStart);
    size_t first = value.find_first_not_of(' ');
    // An empty value returns the same string as a missing header; only found tells them apart.
    return first == std::string::npos ? std::string() : value.substr(first);
}

std::string GetHttpBody(const std::string& message)
{
    size_t headEnd = message.find("\r\n\r\n");
    return headEnd == std::string::npos ? std::string() : message.substr(headEnd + 4);
}

std::string GetSoapBodyContent(const std::string& message)
{
    size_t start = message.find("<SOAP-ENV:Body");
    if (start == std::string::npos)
        return std::string();
    start = message.find('>', start);
    size_t end = message.find("</SOAP-ENV:Body>", start);
    if (start == std::string::npos || end == std::string::npos)
        return std::string();
    // For "<SOAP-ENV:Body>ab</SOAP-ENV:Body>" the '>' is at 14 and the end tag at 17, so the
    // content starts at 15 and is 17 - 14 - 1 = 2 long.
    return message.substr(start + 1, end - start - 1);
}

std::string GetStartTag(const std::string& message, const std::string& name)
{
    size_t start = message.find("<" + name);
    if (start == std::string::npos)
        return std::string();
    size_t end = message.find('>', start);
    return end == std::string::npos ? std::string() : message.substr(start, end - start + 1);
}

int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes after each match, so overlaps are not counted: "aa" occurs twice in
    // "aaaa". The searched text must not be empty, or the position would never advance.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace soaptest
