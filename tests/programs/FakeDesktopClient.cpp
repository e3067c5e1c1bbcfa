/*
 * One background thread takes connections from a loopback listener one after another, parses each
 * HTTP message into a Request, records it and sends back a fixed SOAP answer. Test threads read
 * the recorded requests under mMutex and sleep on mChanged, which the server thread notifies after
 * each recording. A hung push leaves its socket open in mHung instead of getting an answer, so the
 * thread can go on with the next connection. Shutting down means setting mStop, joining the thread
 * and then dropping the listener, in that order.
 */
#include "tests/programs/FakeDesktopClient.h"

#include <algorithm>
#include <cctype>

namespace
{

const char kClientURI[] = "http://www.velmora.com/QCClientSynchronize";
const char kClientPrefix[] = "GCVCC";

std::string Answer(const std::string& bodyContent)
{
    return soaptest::MakeSoapAnswer(bodyContent, kClientURI, kClientPrefix);
}

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of a header line within a part's head ("" when absent).
std::string PartHeader(const std::string& head, const std::string& name)
{
    // Lowering keeps the length, so a position found in the lowered copy is valid in head, and the
    // value is cut from head with its case intact.
    const std::string lowered = Lower(head);
    const std::string key = Lower(name) + ":";
    size_t at = 0;
    while ((at = lowered.find(key, at)) != std::string::npos)
    {
        // A match counts only at the start of a line; otherwise "X-Content-Type:" would answer a
        // search for "Content-Type".
        if (at == 0 || lowered[at - 1] == '\n')
        {
            size_t start = at + key.size();
            while (start < head.size() && head[start] == ' ')
                ++start;
            const size_t end = head.find("\r\n", start);
            return head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        at += key.size();
    }
    return "";
}

std::string BoundaryOf(const std::string& contentType)
{
    // The 9 added below is the length of "boundary=". For "multipart/related; boundary=abc; x=y"
    // the value starts after the equals sign and stops at the semicolon, giving "abc".
    const size_t at = Lower(contentType).find("boundary=");
    if (at == std::string::npos)
        return "";
    size_t start = at + 9;
    if (start < contentType.size() && contentType[start] == '"')
    {
        // A quoted value may hold spaces and semicolons, so only the closing quote ends it.
        // Without one the result is empty, and Parse then takes the whole body as the envelope.
        const size_t end = contentType.find('"', start + 1);
        return end == std::string::npos ? "" : contentType.substr(start + 1, end - start - 1);
    }
    const size_t end = contentType.find_first_of("; \r\n", start);
    return contentType.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The local name of the body's first element: "Update" of <GCVCC:Update ...>.
std::string OperationOf(const std::string& envelope)
{
    const std::string content = soaptest::GetSoapBodyContent(envelope);
    const size_t open = content.find('<');
    if (open == std::string::npos)
        return "";
    // The name ends at a space, a slash or the closing bracket, so "<GCVCC:Ping/>" gives
    // "GCVCC:Ping" here and "Ping" once the prefix is cut off.
    const size_t end = content.find_first_of(" />", open);
    std::string name =
        content.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

} // namespace

// Members are initialised in their declaration order, and mThread is declared last, so Serve finds
// the listener, the flags and the mutex already built.
FakeDesktopClient::FakeDesktopClient()
    : mListener(std::make_unique<soaptest::LoopbackListener>()), mPort(mListener->GetPort()),
      mThread([this] { Serve(); })
{
}

FakeDesktopClient::~FakeDesktopClient()
{
    // After this the server thread is joined, so mHung can be walked without the lock.
    GoAway();
    for (int connection : mHung)
        soaptest::CloseSocket(connection);
}

void FakeDesktopClient::GoAway()
{
    // Serve tests the flag between connections. The listener is released after the join because
    // Serve still uses it until then. A second call, as from the destructor, finds no joinable
    // thread and an empty pointer and does nothing more.
    mStop = true;
    if (mThread.joinable())
        mThread.join();
    mListener.reset();
}

FakeDesktopClient::Request FakeDesktopClient::Parse(const std::string& message)
{
    Request request;
    request.mMessage = message;
    const std::string body = soaptest::GetHttpBody(message);
    request.mBoundary = BoundaryOf(soaptest::GetHeader(message, "Content-Type"));
    if (request.mBoundary.empty())
    {
        request.mEnvelope = body;
    }
    else
    {
        // Each part follows "--boundary" and ends with the CRLF before the
        // next one; "--boundary--" closes the body.
        const std::string delimiter = "--" + request.mBoundary;
        size_t at = body.find(delimiter);
        bool first = true;
        while (at != std::string::npos)
        {
            size_t start = at + delimiter.size();
            if (body.compare(start, 2, "--") == 0)
                break;
            if (body.compare(start, 2, "\r\n") == 0)
                start += 2;
            // The CRLF before a delimiter belongs to the delimiter, not to the content. In
            // "--b\r\nH: v\r\n\r\nxyz\r\n--b--" the content is "xyz", and adding 2 to next moves
            // past the CRLF to the closing "--b--", where the loop breaks.
            const size_t next = body.find("\r\n" + delimiter, start);
            const std::string part =
                body.substr(start, next == std::string::npos ? std::string::npos : next - start);
            const size_t headEnd = part.find("\r\n\r\n");
            // The head keeps the CRLF of its last header line, and the content starts after all
            // four bytes of the blank-line mark. A part without that mark counts as head alone,
            // with empty content.
            const std::string head = headEnd == std::string::npos ? part : part.substr(0, headEnd + 2);
            const std::string content = headEnd == std::string::npos ? "" : part.substr(headEnd + 4);
            if (first)
                request.mEnvelope = content;
            else
                request.mAttachments.push_back(Part{PartHeader(head, "Content-Type"),
                                                    PartHeader(head, "Content-Transfer-Encoding"), content});
            first = false;
            at = next == std::string::npos ? next : next + 2;
        }
    }
    request.mOperation = OperationOf(request.mEnvelope);
    return request;
}

void FakeDesktopClient::Serve()
{
    while (!mStop)
    {
        const int connection = mListener->Accept(50);
        if (connection < 0)
            continue;
        Request request = Parse(soaptest::ReceiveHttpMessage(connection));
        // Copied out because the request is moved into mRequests before the answer is chosen.
        const std::string operation = request.mOperation;
        // The flag is read once, so recording and answering agree even if HangUpdates is called in
        // between.
        const bool hang = operation == "Update" && mHangUpdates;
        {
            // Recorded before the answer, so a finished call was seen.
            std::lock_guard<std::mutex> lock(mMutex);
            mRequests.push_back(std::move(request));
            if (hang)
                mHung.push_back(connection);
            mChanged.notify_all();
        }
        if (hang)
            continue;
        // Any operation other than Ping gets the Update answer, including an empty or unknown one.
        if (operation == "Ping")
            soaptest::SendAll(
                connection,
                Answer("<GCVCC:PingResponse><outPong>eControl-Pong</outPong></GCVCC:PingResponse>"));
        else
            soaptest::SendAll(
                connection, Answer("<GCVCC:UpdateResponse><outResult>0</outResult></GCVCC:UpdateResponse>"));
        soaptest::CloseSocket(connection);
    }
}

std::vector<FakeDesktopClient::Request> FakeDesktopClient::WaitForRequests(size_t count,
                                                                           std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // When the bound passes first, the copy below holds fewer than count requests, so the caller
    // must check the size.
    mChanged.wait_for(lock, bound, [&] { return mRequests.size() >= count; });
    return mRequests;
}

std::vector<FakeDesktopClient::Request> FakeDesktopClient::GetRequests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

// Takes no lock itself: the caller must hold mMutex, which is not recursive.
std::vector<FakeDesktopClient::Request> FakeDesktopClient::Updates() const
{
    std::vector<Request> updates;
    for (const Request& request : mRequests)
        if (request.mOperation == "Update")
            updates.push_back(request);
    return updates;
}

std::vector<FakeDesktopClient::Request> FakeDesktopClient::WaitForUpdates(size_t count,
                                                                          std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Counts pushes alone, so a Ping wakes the wait without satisfying it. The predicate runs with
    // the lock held, as Updates needs.
    mChanged.wait_for(lock, bound, [&] { return Updates().size() >= count; });
    return Updates();
}
