#pragma once

// The server program: reads its port settings and command line, installs
// itself as a service, or runs: builds the server's objects, starts both
// SOAP servers and the detection responder on a thread of its own, turns the
// run loop until a stop request and tears everything down in order.

#include "server/app/GCVSCommandLine.h"
#include "server/core/GService.h"

class GCVSApplication : public GService
{
public:
    GCVSApplication(int argc, char** argv);
    ~GCVSApplication() override;

    const GCVSCommandLine& GetCommandLine() const { return mLine; }

protected:
    void OnInstall() override;
    int ServiceMain() override;

private:
    int RunServer();
    void ParseCommandLine();

    bool mFoundationRuns = false;
    GCVSCommandLine mLine;
};
