#pragma once

#include <memory>

#include "foundation/files/GPathName.h"
#include "foundation/io/GOutStream.h"

class PUNIXAtomicFile;

// Rewrites a whole file so that a crash leaves either the old or the new file,
// never a mix: the bytes go to a temporary file in the target's folder, and
// Commit flushes it to disk and renames it over the target. Without Commit
// the temporary file is removed and the target stays as it was.
//
// A new target gets mode 0600; an existing one keeps its owner and group
// (where the process may) and its mode, never widened. A target that is a
// symbolic link stays one: the file it finally leads to is rewritten; with
// kReplaceLink the link itself is replaced instead (a new file, 0600).
class GAtomicFileOutStream : public GOutStream
{
public:
    enum LinkHandling
    {
        kFollowLink,
        kReplaceLink,
    };

    // Creates the target's folder when it is missing.
    explicit GAtomicFileOutStream(const GPathName& target, LinkHandling links = kFollowLink);
    ~GAtomicFileOutStream() override;

    int Write(const GBuffer& data) override;

    // fsync, rename over the target, fsync the folder. Writing afterwards
    // is an error.
    void Commit();

    const GPathName& GetTarget() const { return mTarget; }

    // Replaces the file's content with data in one step.
    static void WriteFile(const GPathName& target, const GBuffer& data, LinkHandling links = kFollowLink);

private:
    GPathName mTarget;
    std::unique_ptr<PUNIXAtomicFile> mFile;
};
