#pragma once

class GPathName;

// Platform part of a lock file.
class GLockFileImp
{
public:
    // Lock modes; the values are the ones callers pass.
    enum Mode : int
    {
        kUnlocked = 0,
        kShared = 1,
        kExclusive = 2,
    };

    virtual ~GLockFileImp() = default;

    // Does not wait; false when another process holds a conflicting lock or
    // this object holds a lock already.
    virtual bool TryLock(int mode) = 0;
    virtual void Unlock() = 0;
    // True when the mode held equals mode.
    virtual bool IsLocked(int mode) = 0;
    virtual const GPathName& GetPathName() = 0;
};
