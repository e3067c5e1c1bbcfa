/*
 * Serves shared encoding objects out of one cache keyed by text-encoding number, and runs the
 * counted start and stop of the platform layer. Requests take mLock and end in GetEncodingLocked,
 * which makes an encoding on first use; callers get borrowed pointers that are kept alive by the
 * factory's references. The start count stands outside that lock, so calls to start and stop must
 * not overlap.
 */
#include "foundation/platform/linux/PLinuxPlatformEncodingFactory.h"

#include <sys/resource.h>

#include "foundation/platform/linux/PLinuxPlatformEncoding.h"
#include "foundation/platform/linux/PLinuxProcessInfo.h"
#include "foundation/platform/linux/PLinuxSystemInfo.h"
#include "foundation/text/GBufferText.h"

namespace
{
int sStartCount = 0;
}

PLinuxPlatformEncodingFactory::PLinuxPlatformEncodingFactory() = default;

PLinuxPlatformEncodingFactory::~PLinuxPlatformEncodingFactory()
{
    if (mSystemEncoding != nullptr)
        mSystemEncoding->Release();
    if (mShiftJIS != nullptr)
        mShiftJIS->Release();
    // The cache owns one reference to each encoding; the two remembered pointers above own an
    // extra one, so each is released for itself.
    for (auto& bucket : mCache)
        bucket.GetValue()->Release();
}

GPlatformEncoding* PLinuxPlatformEncodingFactory::GetSystemEncoding()
{
    std::lock_guard<std::mutex> guard(mLock);
    uint32_t id = PLinuxPlatformEncoding::GetSystemTextEncoding();
    // The ID starts at -1, so the first call falls through; later calls return here for as long as
    // the system number stays the same.
    if (static_cast<int32_t>(id) == mSystemEncodingID && mSystemEncoding != nullptr)
        return mSystemEncoding;
    PLinuxPlatformEncoding* encoding = GetEncodingLocked(id);
    encoding->AddRef();
    if (mSystemEncoding != nullptr)
        mSystemEncoding->Release();
    mSystemEncoding = encoding;
    mSystemEncodingID = static_cast<int32_t>(id);
    return mSystemEncoding;
}

GPlatformEncoding* PLinuxPlatformEncodingFactory::GetShiftJISEncoding()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mShiftJIS == nullptr)
    {
        mShiftJIS = GetEncodingLocked(PLinuxPlatformEncoding::kMacJapanese);
        mShiftJIS->AddRef();
    }
    return mShiftJIS;
}

GPlatformEncoding* PLinuxPlatformEncodingFactory::GetWindowsJapaneseEncoding()
{
    return GetEncoding(PLinuxPlatformEncoding::kWindowsJapanese);
}

GPlatformEncoding* PLinuxPlatformEncodingFactory::GetDefaultEncoding()
{
    // GetSystemEncoding takes mLock itself; std::mutex is not recursive, so this method must not
    // hold it during the call.
    return GetSystemEncoding();
}

PLinuxPlatformEncoding* PLinuxPlatformEncodingFactory::GetEncoding(uint32_t textEncoding)
{
    std::lock_guard<std::mutex> guard(mLock);
    return GetEncodingLocked(textEncoding);
}

PLinuxPlatformEncoding* PLinuxPlatformEncodingFactory::GetEncodingLocked(uint32_t textEncoding)
{
    // The caller must hold mLock, as the lookup and the insertion below have to be one step for
    // other threads.
    if (PLinuxPlatformEncoding** cached = mCache.FindValue(textEncoding))
        return *cached;
    auto* encoding = new PLinuxPlatformEncoding(textEncoding);
    encoding->AddRef();
    // A number without a converter is cached like the others, so it too yields one shared object.
    mCache.Set(textEncoding, encoding);
    return encoding;
}

bool PLinuxPlatformEncodingFactory::StartPlatform()
{
    // Only the step from 0 to 1 installs; a second start just makes the count 2, and it then takes
    // two stops to uninstall.
    if (sStartCount++ == 0)
    {
        try
        {
            InstallPlatformObjects();
            // Text written on this platform ends its lines with LF alone.
            SetPlatformLineEnds(0, true);
            RaiseOpenFileLimit();
        }
        catch (...)
        {
            // A start that failed part-way counts for nothing, so the next
            // one installs everything again.
            UninstallPlatformObjects();
            sStartCount = 0;
            throw;
        }
    }
    return true;
}

void PLinuxPlatformEncodingFactory::StopPlatform()
{
    if (--sStartCount == 0)
        UninstallPlatformObjects();
    // A stray stop takes 0 to -1; putting it back to 0 lets the next start install again.
    if (sStartCount < 0)
        sStartCount = 0;
}

void PLinuxPlatformEncodingFactory::InstallPlatformObjects()
{
    GPlatformEncodingFactory::SetInstance(new PLinuxPlatformEncodingFactory);
    // The process- and system-information objects come after the factory and
    // are removed around it: system information first, process information
    // last.
    GProcessInfo::SetInstance(new PLinuxProcessInfo);
    GSystemInfo::SetInstance(new PLinuxSystemInfo);
}

void PLinuxPlatformEncodingFactory::UninstallPlatformObjects()
{
    GSystemInfo::SetInstance(nullptr);
    GPlatformEncodingFactory::SetInstance(nullptr);
    GProcessInfo::SetInstance(nullptr);
}

void PLinuxPlatformEncodingFactory::RaiseOpenFileLimit()
{
    // The hard limit is the ceiling an unprivileged process may reach; the
    // kernel's nr_open usually lies above it, and asking for that would fail.
    struct rlimit limits;
    if (getrlimit(RLIMIT_NOFILE, &limits) != 0)
        return;
    if (limits.rlim_max == RLIM_INFINITY || limits.rlim_cur >= limits.rlim_max)
        return;
    limits.rlim_cur = limits.rlim_max;
    // A soft limit of 1024 under a hard limit of 4096 becomes 4096. The result is ignored, so on
    // failure the old limit stays in force.
    setrlimit(RLIMIT_NOFILE, &limits);
}

int PLinuxPlatformEncodingFactory::GetStartCount()
{
    return sStartCount;
}
