/*
 * Shares one preference file between processes by holding a lock file while it is read or written.
 * TakeLock tries again in steps until a deadline and then throws; Read and Write keep the lock in
 * a local variable, so it goes on every way out, exceptions included. Read leaves the encoding to
 * be detected, while Write uses the module's own. When the read in the constructor fails,
 * mNeverRead makes a later Write merge with the file instead of replacing it.
 */
#include "foundation/prefs/GPrefSharedFileModule.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GAtomicFileOutStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GLockFile.h"
#include "foundation/io/GMemoryOutStream.h"

namespace
{
constexpr int kRetryMilliseconds = 150;

// One limit for the whole process. It is read once when a wait starts, so a change affects later
// waits.
std::atomic<int> gLockWaitLimit{10000};

// A lock that another process never releases must not hang this one: wait
// in steps, then give up with an error that names the lock file.
std::unique_ptr<GLockFile> TakeLock(const GPathName& lockPath, int mode)
{
    GExceptionContextScope scope(lockPath);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gLockWaitLimit.load());
    for (;;)
    {
        auto lock = std::make_unique<GLockFile>(lockPath, mode, false);
        if (lock->IsLocked())
            return lock;
        lock.reset();
        const auto now = std::chrono::steady_clock::now();
        // Checked after an attempt, so even a limit of 0 tries once.
        if (now >= deadline)
            throw GSimpleException(GMessageID::kCouldNotLock);
        // The last sleep is cut to the time left: if the attempts took no time, a limit of 10000
        // would give 66 sleeps of 150 ms and a last one of 100 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(kRetryMilliseconds)));
    }
}
} // namespace

GPrefSharedFileModule::GPrefSharedFileModule(const GPathName& path, GEncoding* encoding)
    : GPrefModule(encoding), mPath(path)
{
    try
    {
        GPrefSharedFileModule::Read();
    }
    catch (const GException&)
    {
        GetSections().RemoveAll();
        SetDirty(false);
        // Set after Read, which may already have cleared it before the parsing threw.
        mNeverRead = true;
    }
}

GPrefSharedFileModule::~GPrefSharedFileModule() = default;

void GPrefSharedFileModule::GetLockPath(GPathName& outPath) const
{
    outPath = mPath;
    outPath.SetExtension(mPath.GetExtension() + GString("lock"));
}

void GPrefSharedFileModule::Read()
{
    if (!GFileSystem::FileExistsNoThrow(mPath))
    {
        SetDirty(false);
        GetSections().RemoveAll();
        return;
    }
    // A lock that cannot be had leaves the sections as they were.
    GPathName lockPath;
    GetLockPath(lockPath);
    const std::unique_ptr<GLockFile> lock = TakeLock(lockPath, 1);
    SetDirty(false);
    GetSections().RemoveAll();
    mNeverRead = false;
    ReadPrefsFile(mPath, nullptr, GetSections());
}

void GPrefSharedFileModule::Write()
{
    if (!IsDirty())
        return;
    GPathName lockPath;
    GetLockPath(lockPath);
    const std::unique_ptr<GLockFile> lock = TakeLock(lockPath, 2);
    if (mNeverRead && GFileSystem::FileExistsNoThrow(mPath))
    {
        // Our values win; the entries we never saw stay. A read that throws
        // leaves our sections as they are.
        SectionList theirs;
        ReadPrefsFile(mPath, nullptr, theirs);
        // A copy is needed because the next line overwrites the live table, and Set then writes
        // these values back into it.
        const SectionList ours = GetSections();
        GetSections() = theirs;
        for (const auto& section : ours)
            for (const auto& entry : section.GetValue())
                Set(section.GetKey(), entry.GetKey(), entry.GetValue());
    }
    mNeverRead = false;
    GBuffer text;
    {
        GMemoryOutStream stream(text);
        WriteTo(stream, GetEncoding());
    }
    // The lock is still held here and goes when the function returns, after the file has been
    // replaced.
    GAtomicFileOutStream::WriteFile(mPath, text);
    SetDirty(false);
}

void GPrefSharedFileModule::SetLockWaitLimit(int milliseconds)
{
    gLockWaitLimit.store(milliseconds < 0 ? 0 : milliseconds);
}

int GPrefSharedFileModule::GetLockWaitLimit()
{
    return gLockWaitLimit.load();
}
