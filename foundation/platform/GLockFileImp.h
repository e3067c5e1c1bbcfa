#pragma once

class GPathName;

// Platform part of a lock file. Modes: 1 shared, 2 exclusive.
class GLockFileImp
{
public:
    virtual ~GLockFileImp() = default;

    // Does not wait; false when another process holds a conflicting lock or
    // this object holds a lock already.
    virtual bool TryLock(int inMode) = 0;
    virtual void Unlock() = 0;
    // True when the mode held equals inMode.
    virtual bool IsLocked(int inMode) = 0;
    virtual const GPathName& GetPathName() = 0;
};
