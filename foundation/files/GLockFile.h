#pragma once

class GPathName;
class GLockFileImp;

// Holds a shared (mode 1) or exclusive (mode 2) lock on a lock file beside a
// shared file, from construction until Unlock or destruction. The lock is a
// POSIX record lock: it excludes other processes, never this one.
class GLockFile
{
public:
    // With inWait, tries again every 150 ms until the lock is granted.
    GLockFile(const GPathName& inLockFile, int inMode, bool inWait);
    ~GLockFile();

    GLockFile(const GLockFile&) = delete;
    GLockFile& operator=(const GLockFile&) = delete;

    void Unlock();
    bool IsLocked() const { return mLocked; }
    const GPathName& GetPathName() const;

    bool TryLockImp(int inMode);
    void UnlockImp();
    bool IsLockedImp(int inMode);

    // Deletes the lock file of inImp; 40093 while inImp holds a lock.
    static void RemoveLockFile(GLockFileImp& inImp);

private:
    bool mLocked;
    GLockFileImp* mImp;
};
