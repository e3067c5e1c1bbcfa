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
void DeleteSoapServer(GCVTAppSoapServer* server);
void DeleteSoapServer(GCVTClientSoapServer* server);
