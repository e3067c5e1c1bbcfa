#pragma once

class GPathName;
class GLockFileImp;

// Holds a shared (mode 1) or exclusive (mode 2) lock on a lock file beside a
// shared file, from construction until Unlock or destruction. The lock is a
// POSIX record lock: it excludes other processes, never this one.
class GLockFile
{
public:
    // With wait, tries again every 150 ms until the lock is granted.
    GLockFile(const GPathName& lockFile, int mode, bool wait);
    ~GLockFile();

    GLockFile(const GLockFile&) = delete;
    GLockFile& operator=(const GLockFile&) = delete;

    void Unlock();
    bool IsLocked() const { return mLocked; }
    const GPathName& GetPathName() const;

    bool TryLockImp(int mode);
    void UnlockImp();
    bool IsLockedImp(int mode);

    // Deletes the lock file of imp; 40093 while imp holds a lock.
    static void RemoveLockFile(GLockFileImp& imp);

private:
    bool mLocked;
    GLockFileImp* mImp;
};
