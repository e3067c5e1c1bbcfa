/*
 * Lets callers set up and run HTTP requests without depending on the component that carries them
 * out. The setters describe the request, one of the request methods runs it with an optional place
 * for the body, and the getters then report status line, headers, messages and last error.
 * Everything but the destructor is pure virtual, so the class holds no state of its own.
 */
#pragma once

// The network layer's HTTP client: one request at a time to a URL; the
// settings stay from request to request. Failures are GNException.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "network/http/GBufferPair.h"
#include "network/http/GNHTTPFile.h"

// A forward declaration is enough, because the interface only passes pointers to it.
class GProgressor;

class GNHTTPImp
{
public:
    // Virtual, so that a client can be deleted through a pointer to this interface.
    virtual ~GNHTTPImp();

    virtual void SetURL(const GString& url) = 0;
    virtual void SetTimeout(int seconds) = 0;
    virtual int GetTimeout() = 0;
    virtual void SetAuthorization(int scheme, const GBuffer& value) = 0;
    virtual void SetUser(const GString& user) = 0;
    virtual void SetPassword(const GString& password) = 0;
    virtual void SetIPVersion(int version) = 0;
    // Files come in two shapes: here a field name with a GPathName, in SetFileNames two byte
    // strings.
    virtual void SetFiles(const GTable<GNHTTPFile>& files) = 0;
    virtual void SetFileNames(const GTable<GBufferPair>& files) = 0;
    virtual void SetFormFields(const GTable<GBufferPair>& fields) = 0;
    virtual void SetPostData(const GBuffer& data, const GBuffer& contentType) = 0;
    // As settings stay from request to request, this is the call that takes a body away again.
    virtual void ClearPostData() = 0;
    virtual void Post(GBuffer& response, GProgressor* progress) = 0;
    virtual void Put(GBuffer& response, GProgressor* progress) = 0;
    // Has no response buffer, because the answer to a HEAD request carries no body.
    virtual void Head(GProgressor* progress) = 0;
    virtual void Get(GBuffer& response, GProgressor* progress) = 0;
    virtual void Delete(GBuffer& response, GProgressor* progress) = 0;
    // Gives the same three parts that GNParseHTTPStatusLine separates: version text, code and
    // reason.
    virtual bool GetStatus(GString& version, int& code, GString& reason) = 0;
    virtual void GetLastError(GString& text) = 0;
    virtual void GetMessages(GTable<GString>& messages) = 0;
    virtual void SetQueryParameters(const GTable<GBufferPair>& parameters) = 0;
    virtual void SetDownloadFile(const GPathName& file) = 0;
    virtual void GetToFile(const GPathName& file, GProgressor* progress) = 0;
    virtual void Download(GBuffer& response, GProgressor* progress) = 0;
    // May come from another thread while a request runs.
    virtual void Abort() = 0;
    virtual int GetResponseHeaderCount() = 0;
    // Name and value are fetched separately; the same index must be used for both to get a
    // matching pair.
    virtual void GetResponseHeaderName(int index, GBuffer& name) = 0;
    virtual void GetResponseHeaderValue(int index, GBuffer& value) = 0;
    virtual void SetRequestHeaders(const GBuffer& headers) = 0;
    virtual GBuffer GetRequestHeaders() = 0;
    virtual void SetResume(bool resume) = 0;
    virtual void SetResumeFolder(const GPathName& folder) = 0;
    virtual void SetFollowRedirects(bool follow) = 0;
    virtual void SetEncodeURL(bool encode) = 0;
    virtual void SetProxy(bool on, const GString& host, int port, const GString& user,
                          const GString& password, int kind) = 0;
    virtual void SetUseInternalSecurityAPI(bool use) = 0;
    // Returns the six values of SetProxy through references, in the same order.
    virtual void GetProxy(bool& on, GString& host, int& port, GString& user, GString& password,
                          int& kind) = 0;
    // Takes the int by reference; an override must repeat that exactly, since a plain int
    // parameter would declare a different function.
    virtual void SetSSLEnabledProtocols(const int& protocols) = 0;
    virtual void SetSSLEnabledCipherSuites(const GBuffer& suites) = 0;
    virtual void SetTempFilePath(const GBuffer& path) = 0;
    virtual void SetKeepAlive(bool keepAlive) = 0;
    virtual void SetChunkSize(int size) = 0;
    virtual void DoEvents() = 0;
    // Request steps that the upload variant replaces; callers do not use them.
    virtual void ApplyLocalFile() = 0;
    virtual void ApplyConfiguration() = 0;
};
