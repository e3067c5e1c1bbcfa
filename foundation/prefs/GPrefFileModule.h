#pragma once

// Preferences kept in a file of their own, in the module's encoding. The file
// is read at construction and on Reload, and rewritten as a whole on Flush
// when something changed: a crash leaves the old or the new file.

#include "foundation/files/GPathName.h"
#include "foundation/prefs/GPrefModule.h"

class GPrefFileModule : public GPrefModule
{
public:
    // A missing, unreadable or damaged file gives an empty module (or the
    // sections before the damage); nothing is reported.
    GPrefFileModule(const GPathName& path, GEncoding* encoding);
    ~GPrefFileModule() override;

    // A missing file leaves the module empty. An empty or relative path
    // throws 40068.
    void Read() override;
    // Nothing when not dirty. A failure leaves dirty set so that a later
    // Flush tries again.
    void Write() override;
    // Writes the current sections to the new path at once, changed or not;
    // the old file stays.
    virtual void SetPath(const GPathName& path);

    const GPathName& GetPath() const { return mPath; }

private:
    GPathName mPath;
};
