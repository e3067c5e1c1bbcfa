#pragma once

#include "foundation/platform/GLockFileImp.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"

// Lock file over POSIX record locks (fcntl, whole file) on a descriptor
// opened close-on-exec. Failures throw the foundation's exceptions: 40092
// when the file cannot be opened or locked, PUNIXSystemException when a
// held lock cannot be released.
class PLinuxLockFileImp : public GLockFileImp
{
public:
    explicit PLinuxLockFileImp(const GPathName& path);
    // The copy holds no lock and no descriptor.
    PLinuxLockFileImp(const PLinuxLockFileImp& other);
    PLinuxLockFileImp& operator=(const PLinuxLockFileImp&) = delete;
    ~PLinuxLockFileImp() override = default;

    bool TryLock(int mode) override;
    void Unlock() override;
    bool IsLocked(int mode) override;
    const GPathName& GetPathName() override { return mPath; }

private:
    GPathName mPath;
    int mMode = kUnlocked;
    PUNIXFileDescriptor mDescriptor;
};
