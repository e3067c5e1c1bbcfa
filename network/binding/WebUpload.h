/*
 * Exposes an HTTP upload as typed calls over numbered kit properties and methods. Setters and
 * getters pass a GNKitWebUpload number to the base class, which does the actual kit call, and
 * operations go through CallMethod. Events travel the other way, through HandleEvent into virtual
 * handlers that a derived class overrides. A caller sets the properties and adds the variables
 * before it calls Upload.
 */
#pragma once

// The layer's wrapper over the kit's WebUpload component.

#include "network/binding/GNKitEventObject.h"
#include "network/binding/HTTPEvents.h"

class WebUpload : public GNKitEventObject, public HTTPEvents
{
public:
    WebUpload();
    ~WebUpload() override;

    // Every setter here hands back the base call's int unchanged and checks nothing itself, so the
    // caller has to look at the result.
    int SetURL(const std::string& url) { return SetBytes(GNKitWebUpload::kURL, url); }
    int SetOtherHeaders(const std::string& value) { return SetBytes(GNKitWebUpload::kOtherHeaders, value); }
    int SetUser(const std::string& value) { return SetBytes(GNKitWebUpload::kUser, value); }
    int SetPassword(const std::string& value) { return SetBytes(GNKitWebUpload::kPassword, value); }
    int SetAuthorization(const std::string& value) { return SetBytes(GNKitWebUpload::kAuthorization, value); }
    int SetAuthScheme(int scheme) { return SetInteger(GNKitWebUpload::kAuthScheme, scheme); }
    int SetLocalFile(const std::string& value) { return SetBytes(GNKitWebUpload::kLocalFile, value); }
    int SetTimeout(int seconds) { return SetInteger(GNKitWebUpload::kTimeout, seconds); }
    // Goes through the 64-bit setter, unlike the other numeric properties, so a large value is not
    // cut to int.
    int SetTransferEvents(int64_t value) { return SetInteger64(GNKitWebUpload::kTransferEvents, value); }
    int SetProxyServer(const std::string& value) { return SetBytes(GNKitWebUpload::kProxyServer, value); }
    int SetProxyUser(const std::string& value) { return SetBytes(GNKitWebUpload::kProxyUser, value); }
    int SetProxyPassword(const std::string& value) { return SetBytes(GNKitWebUpload::kProxyPassword, value); }
    int SetProxyPort(int port) { return SetInteger(GNKitWebUpload::kProxyPort, port); }
    int SetProxySSL(int mode) { return SetInteger(GNKitWebUpload::kProxySSL, mode); }
    std::string GetStatusLine() const { return GetBytes(GNKitWebUpload::kStatusLine); }
    // Narrowed to int to match the index that the two header getters below take.
    int GetParsedHeaderCount() const
    {
        return static_cast<int>(GetInteger(GNKitWebUpload::kParsedHeaderCount));
    }
    // The index goes to the kit property unchecked. The same index given to GetParsedHeaderValue
    // reads the value that belongs to this field.
    std::string GetParsedHeaderField(int index) const
    {
        return GetBytes(GNKitWebUpload::kParsedHeaderField, index);
    }
    std::string GetParsedHeaderValue(int index) const
    {
        return GetBytes(GNKitWebUpload::kParsedHeaderValue, index);
    }

    int Config(const char* setting) { return CallWithText(GNKitWebUpload::kConfig, setting); }
    int AddFileVar(const std::string& name, const std::string& file);
    int AddFormVar(const std::string& name, const std::string& value);
    // With a count of 0 there are no parameters to read, so both arrays may be null.
    int Upload() { return CallMethod(GNKitWebUpload::kUpload, 0, nullptr, nullptr); }
    // Uses CallFromAnyThread where Upload and Reset use CallMethod, since an interrupt is useful
    // while another thread is still inside Upload.
    int Interrupt() { return CallFromAnyThread(GNKitWebUpload::kInterrupt); }
    int Reset() { return CallMethod(GNKitWebUpload::kReset, 0, nullptr, nullptr); }

    // The default does nothing and returns 0; an override's return value goes back through
    // HandleEvent unchanged.
    virtual int FireUploadProgress(int percentDone);

protected:
    int HandleEvent(int eventID, int paramCount, void* params[], int lengths[]) override;
};
