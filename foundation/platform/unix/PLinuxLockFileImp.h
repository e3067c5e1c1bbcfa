#pragma once

#include "foundation/platform/GLockFileImp.h"
#include "foundation/files/GPathName.h"

// Lock file over POSIX record locks (fcntl, whole file), taken with
// Boost.Interprocess's file-lock primitives on a descriptor opened
// close-on-exec.
class PLinuxLockFileImp : public GLockFileImp
{
public:
    explicit PLinuxLockFileImp(const GPathName& inPath);
    // The copy holds no lock and no descriptor.
    PLinuxLockFileImp(const PLinuxLockFileImp& inOther);
    PLinuxLockFileImp& operator=(const PLinuxLockFileImp&) = delete;
    ~PLinuxLockFileImp() override;

    bool TryLock(int inMode) override;
    void Unlock() override;
    bool IsLocked(int inMode) override;
    const GPathName& GetPathName() override { return mPath; }

private:
    void CloseDescriptor();

    GPathName mPath;
    int mMode;
    int mDescriptor;
};
