#pragma once

// Preferences in a file that several processes share, guarded by a lock file
// beside it ("Velmora.uprefs" -> "Velmora.uprefslock"): readers share the
// lock, a writer holds it alone, and only for one Read or Write. There is no
// merging: a Write replaces the file with this process's sections. The one
// exception is a module whose first read failed (say the lock was held too
// long): it never saw the file, so its first Write lays its sections over
// the file's instead of dropping everybody else's entries.
//
// The encoding is detected from the byte-order mark when reading; writing
// uses the module's encoding.

#include "foundation/files/GPathName.h"
#include "foundation/prefs/GPrefModule.h"

class GPrefSharedFileModule : public GPrefModule
{
public:
    // A missing, unreadable or damaged file gives an empty module (or the
    // sections before the damage); nothing is reported.
    GPrefSharedFileModule(const GPathName& path, GEncoding* encoding);
    ~GPrefSharedFileModule() override;

    // A missing file or a bad path leaves the module empty.
    void Read() override;
    void Write() override;

    void GetLockPath(GPathName& outPath) const;
    const GPathName& GetPath() const { return mPath; }

    // How long Read and Write wait for another process to release the lock
    // before they give up with 40092 "Could not lock"; 10 seconds unless set.
    static void SetLockWaitLimit(int milliseconds);
    static int GetLockWaitLimit();

private:
    GPathName mPath;
    bool mNeverRead = false;
};
