#pragma once

// What the owner of the two SOAP servers needs of them, without the
// generated headers of both services in one file (their declarations
// clash).

class GCVTAppSoapServer;
class GCVTClientSoapServer;

// The port the server runs on; -1 for none.
int GetSoapServerPort(const GCVTAppSoapServer* server);
int GetSoapServerPort(const GCVTClientSoapServer* server);
// Stops the server (waiting for the requests being served) and deletes it.
// Requests still served after the stop bound end the process instead, as
// they use what the caller would delete next.
void DeleteSoapServer(GCVTAppSoapServer* server);
void DeleteSoapServer(GCVTClientSoapServer* server);

#include <functional>
#include <string>

class GRangeList;

// Creates the server on the port list, hands it to the tools layer and
// starts it; returns its port. The notifier is called on the main thread's
// fast tick once its accept loop failed. Throws GssgsoapException when no
// port binds.
int StartAppSoapServer(const GRangeList& ports, const std::string& adminGroup,
                       std::function<void()> notifier);
int StartClientSoapServer(const GRangeList& ports, std::function<void()> notifier);
// Throws the failure the server's accept loop stored, if any.
void RaiseStoredFailure(GCVTAppSoapServer* server);
void RaiseStoredFailure(GCVTClientSoapServer* server);
