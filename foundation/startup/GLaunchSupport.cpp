/*
 * Keeps a start count around the foundation and passes open, launch and reveal requests to the
 * Linux platform layer. The first Initialize starts the foundation, then fills in the launch
 * delegate, then installs the file-type part; the last Terminate removes the file-type part and
 * stops the foundation. Requests that take single paths run them through GFileSystem::CheckPath
 * first, so a rejected path leaves by exception before the platform layer sees it. The count is a
 * plain int without a lock.
 */
#include "foundation/startup/GLaunchSupport.h"

#include "foundation/startup/GBasicFramework.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileType.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFileTypeImp.h"
#include "foundation/platform/linux/PLinuxLaunchSupport.h"
#include "foundation/platform/linux/PLinuxLaunchSupportDelegate.h"
#include "foundation/text/GString.h"

namespace
{
int gStartCount = 0;
}

bool GLaunchSupport::Initialize()
{
    // Counted before the foundation starts: a failed first start still
    // needs its Terminate.
    if (gStartCount++ != 0)
        return true;
    bool started = GBasicFramework::Initialize();
    // A delegate set before the start is kept; the default only fills an empty place.
    if (PLinuxLaunchSupport::GetDelegate() == nullptr)
        PLinuxLaunchSupport::SetDelegate(PLinuxLaunchSupport::CreateDefaultDelegate());
    GFileType::SetPlatformImp(new PLinuxFileTypeImp);
    return started;
}

void GLaunchSupport::InitializeNoResult()
{
    Initialize();
}

void GLaunchSupport::Terminate()
{
    // An unmatched call must not push the count to -1: the next Initialize would then read a
    // nonzero count and skip the start.
    if (gStartCount <= 0)
        return;
    if (--gStartCount != 0)
        return;
    // Taken out while the foundation still runs, the reverse of the order in Initialize.
    GFileType::SetPlatformImp(nullptr);
    GBasicFramework::Terminate();
}

void GLaunchSupport::TerminateNoThrow()
{
    try
    {
        // The count is lowered before the foundation stop, so it stays lowered even when that stop
        // throws.
        Terminate();
    }
    catch (...)
    {
    }
}

int GLaunchSupport::GetStartCount()
{
    return gStartCount;
}

void GLaunchSupport::OpenURL(const GString& url)
{
    PLinuxLaunchSupport::OpenURL(url);
}

void GLaunchSupport::Open(const GPathName& path)
{
    GFileSystem::CheckPath(path);
    PLinuxLaunchSupport::Open(path);
}

void GLaunchSupport::OpenWithApplication(const GPathName& document, const GPathName& application)
{
    GFileSystem::CheckPath(document);
    GFileSystem::CheckPath(application);
    PLinuxLaunchSupport::OpenWithApplication(document, application);
}

void GLaunchSupport::LaunchApplication(const GPathName& application, int)
{
    GFileSystem::CheckPath(application);
    PLinuxLaunchSupport::LaunchApplication(application);
}

void GLaunchSupport::Launch(const GPathName& path)
{
    GFileSystem::CheckPath(path);
    // Covers a call made while no delegate is set, which would otherwise go through a null pointer
    // below.
    if (PLinuxLaunchSupport::GetDelegate() == nullptr)
        PLinuxLaunchSupport::SetDelegate(PLinuxLaunchSupport::CreateDefaultDelegate());
    PLinuxLaunchSupport::GetDelegate()->Launch(path);
}

void GLaunchSupport::GetDefaultApplication(const GPathName& path, GPathName& application)
{
    GFileSystem::CheckPath(path);
    PLinuxLaunchSupport::GetDefaultApplication(path, application);
}

GString GLaunchSupport::GetDisplayName(const GPathName& path)
{
    GFileSystem::CheckPath(path);
    return PLinuxLaunchSupport::GetDisplayName(path);
}

void GLaunchSupport::RevealInFinder(const GPathName& path)
{
    GFileSystem::CheckPath(path);
    PLinuxLaunchSupport::RevealInFinder(path);
}

// Unlike the overload for one path, this hands the table on without CheckPath.
void GLaunchSupport::RevealInFinder(const GTable<GPathName>& paths)
{
    PLinuxLaunchSupport::RevealInFinder(paths);
}

bool GLaunchSupport::RevealInFinderNoThrow(const GPathName& path)
{
    try
    {
        // A GException, such as the one for a path that is not absolute, becomes false; exceptions
        // of other types pass through.
        RevealInFinder(path);
        return true;
    }
    catch (const GException&)
    {
        return false;
    }
}

bool GLaunchSupport::RevealInFinderNoThrow(const GTable<GPathName>& paths)
{
    try
    {
        RevealInFinder(paths);
        return true;
    }
    catch (const GException&)
    {
        return false;
    }
}
