/*
 * Takes the program through its life as a service. The constructor brings up the foundation and
 * the platform part and strips the service options from the arguments; Run then installs,
 * uninstalls or enters the run loop according to the action found there.
 */
#include "server/core/GService.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GCommandArgs.h"
#include "foundation/text/GStdStringBridge.h"
#include "server/core/platform/PLinuxService.h"

#include <cstdio>

GService::GService(int argc, char** argv)
{
    GBasicFramework::Initialize();
    try
    {
        mPlatform = std::make_unique<PLinuxService>();
        GCommandArgs commandArgs(argc, argv);
        mArguments = commandArgs.GetArguments();
        ScanOptions();
    }
    catch (...)
    {
        // No destructor runs for an object whose constructor threw, so the foundation is
        // terminated here, after the platform part has gone.
        mPlatform.reset();
        GBasicFramework::Terminate();
        throw;
    }
}

GService::~GService()
{
    mPlatform.reset();
    mArguments.RemoveAll();
    GBasicFramework::Terminate();
}

// Backwards, so that of two options of one group the earlier one wins.
void GService::ScanOptions()
{
    // With "-service" before "-noservice", the later one sets kNoService first and the earlier one
    // then overwrites it with kService.
    for (int i = mArguments.GetCount() - 1; i >= 0; --i)
    {
        const GString& argument = mArguments[i];
        if (argument == GString("-install"))
            mAction = kInstall;
        else if (argument == GString("-uninstall"))
            mAction = kUninstall;
        else if (argument == GString("-noservice"))
            mRunMode = kNoService;
        else if (argument == GString("-service"))
            mRunMode = kService;
        else
            continue;
        // Only entries already scanned move down, so the next lower index stays right.
        mArguments.Remove(i);
    }
}

int GService::Run()
{
    try
    {
        switch (mAction)
        {
        case kUninstall:
            // A throw here skips OnUninstall, just as a throw from OnInstall below keeps the
            // platform install from happening.
            mPlatform->Uninstall();
            OnUninstall();
            return 0;
        case kInstall:
            OnInstall();
            mPlatform->Install(mDescription);
            return 0;
        default:
            return ServiceMain();
        }
    }
    catch (const GException& exception)
    {
        return HandleException(exception);
    }
}

void GService::Stop()
{
    mPlatform->Stop();
}

void GService::SetDescription(const GString& description)
{
    // The install passes this text on, so it must be set before Run or at the latest in OnInstall.
    mDescription = description;
}

void GService::OnInstall() {}

void GService::OnUninstall() {}

int GService::ServiceMain()
{
    mPlatform->RunLoop(mRunMode);
    return 0;
}

int GService::HandleException(const GException& exception)
{
    const std::string text = ToReadableUTF8(exception.GetMessageWithContextText());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 1;
}
