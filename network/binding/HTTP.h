/*
 * Presents the kit's HTTP component as named calls, each a thin step onto GNKitEventObject with a
 * fixed property or method number. Setters and getters go straight to the kit object, so values
 * stay there between requests. Requests go through CallMethod, where an exception thrown by a
 * handler during the transfer comes out. The int results of setters and methods are the kit's own
 * codes, returned unchanged.
 */
#pragma once

// The layer's wrapper over the kit's HTTP component: properties and methods
// by name, events as virtual handlers (the kit's defaults do nothing).

#include "network/binding/GNKitEventObject.h"
#include "network/binding/HTTPEvents.h"

// The first base owns the kit handle and receives its events; the second supplies the shared event
// dispatch that HandleEvent calls. Copying is ruled out by the first base.
class HTTP : public GNKitEventObject, public HTTPEvents
{
public:
    HTTP();
    ~HTTP() override;

    int SetURL(const std::string& url) { return SetBytes(GNKitHTTP::kURL, url); }
    std::string GetURLServer() const { return GetBytes(GNKitHTTP::kURLServer); }
    int SetURLServer(const std::string& server) { return SetBytes(GNKitHTTP::kURLServer, server); }
    std::string GetURLScheme() const { return GetBytes(GNKitHTTP::kURLScheme); }
    int SetURLScheme(const std::string& scheme) { return SetBytes(GNKitHTTP::kURLScheme, scheme); }
    // The kit's integer is read as a long long and narrowed to int.
    int GetURLPort() const { return static_cast<int>(GetInteger(GNKitHTTP::kURLPort)); }
    int SetURLPort(int port) { return SetInteger(GNKitHTTP::kURLPort, port); }
    int SetProxyServer(const std::string& value) { return SetBytes(GNKitHTTP::kProxyServer, value); }
    int SetProxyUser(const std::string& value) { return SetBytes(GNKitHTTP::kProxyUser, value); }
    int SetProxyPassword(const std::string& value) { return SetBytes(GNKitHTTP::kProxyPassword, value); }
    int SetProxyPort(int port) { return SetInteger(GNKitHTTP::kProxyPort, port); }
    int SetProxySSL(int mode) { return SetInteger(GNKitHTTP::kProxySSL, mode); }
    int SetOtherHeaders(const std::string& value) { return SetBytes(GNKitHTTP::kOtherHeaders, value); }
    int SetRange(const std::string& value) { return SetBytes(GNKitHTTP::kRange, value); }
    int SetContentType(const std::string& value) { return SetBytes(GNKitHTTP::kContentType, value); }
    // The length travels with the bytes, so a body may contain zeros: the three bytes 'a', 0, 'b'
    // are sent as three, not cut after the first.
    int SetPostData(const std::string& value) { return SetBytes(GNKitHTTP::kPostData, value); }
    int SetLocalFile(const std::string& value) { return SetBytes(GNKitHTTP::kLocalFile, value); }
    int SetUser(const std::string& value) { return SetBytes(GNKitHTTP::kUser, value); }
    int SetPassword(const std::string& value) { return SetBytes(GNKitHTTP::kPassword, value); }
    int SetAuthorization(const std::string& value) { return SetBytes(GNKitHTTP::kAuthorization, value); }
    int SetAuthScheme(int scheme) { return SetInteger(GNKitHTTP::kAuthScheme, scheme); }
    int SetAttachedFile(const std::string& value) { return SetBytes(GNKitHTTP::kAttachedFile, value); }
    int SetFollowRedirects(int mode) { return SetInteger(GNKitHTTP::kFollowRedirects, mode); }
    int SetTimeout(int seconds) { return SetInteger(GNKitHTTP::kTimeout, seconds); }
    // Uses the 64-bit setter, which passes the value by address, so it is not limited to the width
    // of a pointer.
    int SetTransferEvents(int64_t value) { return SetInteger64(GNKitHTTP::kTransferEvents, value); }
    std::string GetStatusLine() const { return GetBytes(GNKitHTTP::kStatusLine); }
    int GetParsedHeaderCount() const { return static_cast<int>(GetInteger(GNKitHTTP::kParsedHeaderCount)); }
    // The index is handed to the kit unchecked; GetParsedHeaderCount reports how many headers
    // there are.
    std::string GetParsedHeaderField(int index) const
    {
        return GetBytes(GNKitHTTP::kParsedHeaderField, index);
    }
    std::string GetParsedHeaderValue(int index) const
    {
        return GetBytes(GNKitHTTP::kParsedHeaderValue, index);
    }

    // The setting is passed on as given, with no replacement for null.
    int Config(const char* setting) { return CallWithText(GNKitHTTP::kConfig, setting); }
    // This and the other request methods send the URL as zero-terminated text, so anything after
    // an embedded zero byte is not seen by the kit.
    int Get(const std::string& url) { return CallWithText(GNKitHTTP::kGet, url.c_str()); }
    int Head(const std::string& url) { return CallWithText(GNKitHTTP::kHead, url.c_str()); }
    int Delete(const std::string& url) { return CallWithText(GNKitHTTP::kDelete, url.c_str()); }
    int Put(const std::string& url) { return CallWithText(GNKitHTTP::kPut, url.c_str()); }
    int Post(const std::string& url) { return CallWithText(GNKitHTTP::kPost, url.c_str()); }
    int DoEvents() { return CallMethod(GNKitHTTP::kDoEvents, 0, nullptr, nullptr); }
    // Safe from another thread while a request runs.
    int Interrupt() { return CallFromAnyThread(GNKitHTTP::kInterrupt); }
    // Goes through CallMethod, which reads and clears the stored handler failure, so unlike
    // Interrupt it must not be called from another thread during a request.
    int Reset() { return CallMethod(GNKitHTTP::kReset, 0, nullptr, nullptr); }

    // The default returns 0; an override's result goes back to the kit as the answer to the event.
    virtual int FireStartTransfer(int direction);

protected:
    // Runs inside the base dispatcher's guard, so handlers reached from here may throw.
    int HandleEvent(int eventID, int paramCount, void* params[], int lengths[]) override;
};
