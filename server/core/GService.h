#pragma once

// Makes the server program an installable service. The application object
// derives from GService, is constructed first thing in main with the
// process's arguments, and main returns Run's result.
//
// Options taken out of the command line: "-install" and "-uninstall" (what
// Run does), "-service" and "-noservice" (the run mode). All other arguments
// stay, in order, for the application.

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <memory>

class GException;
class PLinuxService;

class GService
{
public:
    enum Action
    {
        kInstall = 0,
        kUninstall = 1,
        kRun = 2
    };
    enum RunMode
    {
        kNoService = 0, // "-noservice"
        kDefaultMode = 1,
        kService = 2 // "-service"
    };

    // Starts the foundation, creates the platform part (signal handling and
    // the run loop's ticks), then scans the arguments.
    GService(int argc, char** argv);
    GService(const GService&) = delete;
    GService& operator=(const GService&) = delete;
    virtual ~GService();

    // The program's work and its exit code. A GException out of any step goes
    // to HandleException, whose result is returned.
    int Run();
    // Ends the run loop for good; any thread.
    void Stop();
    void SetDescription(const GString& description);

    const GTable<GString>& GetArguments() const { return mArguments; }
    int GetAction() const { return mAction; }
    int GetRunMode() const { return mRunMode; }
    const GString& GetDescription() const { return mDescription; }
    PLinuxService& GetPlatform() { return *mPlatform; }

protected:
    // Before the platform install; nothing by default.
    virtual void OnInstall();
    // After the platform uninstall; nothing by default.
    virtual void OnUninstall();
    // Turns the run loop until it is stopped; returns 0.
    virtual int ServiceMain();
    // Writes the message with its context and a line end to standard output;
    // returns 1.
    virtual int HandleException(const GException& exception);

private:
    void ScanOptions();

    GTable<GString> mArguments;
    int mAction = kRun;
    int mRunMode = kDefaultMode;
    GString mDescription;
    std::unique_ptr<PLinuxService> mPlatform;
};
