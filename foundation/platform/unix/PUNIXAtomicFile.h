#pragma once

#include <cstddef>
#include <string>

#include "foundation/platform/unix/PUNIXFileDescriptor.h"

// The system side of a whole-file rewrite: a temporary file beside the
// target, flushed, synced and renamed over it on Commit. Paths are native
// bytes; failures throw PUNIXSystemException.
//
// A target that is a symbolic link stays one: its final target is rewritten;
// or, for a file of the program's own that no link may redirect, the link
// itself is replaced by the new file.
// The temporary file is unnamed (O_TMPFILE) until Commit where the file
// system allows, so a killed writer leaves nothing behind; where it is named,
// the writer holds a lock on it, and the next writer of the same target
// removes the unlocked ones a killed writer left.
class PUNIXAtomicFile
{
public:
    enum class Links
    {
        // A link at the target: the file it finally leads to is rewritten.
        kFollow,
        // A link at the target is replaced; nothing it leads to is touched.
        kReplace,
    };

    // The target's folder must exist. The new file takes over an existing
    // target's owner and group where the process may, and its mode, never
    // widened; a new file, and one that replaces a link, is 0600.
    explicit PUNIXAtomicFile(const std::string& target, Links links = Links::kFollow);
    PUNIXAtomicFile(const PUNIXAtomicFile&) = delete;
    PUNIXAtomicFile& operator=(const PUNIXAtomicFile&) = delete;
    ~PUNIXAtomicFile();

    void Write(const char* data, std::size_t length);
    // fsync, rename over the target, fsync the folder. The temporary file is
    // gone afterwards, also when this fails.
    void Commit();
    // Drops the temporary file; the target stays as it was.
    void Discard();

    // The file that is rewritten: the target, with its links resolved when
    // they are followed.
    const std::string& GetFinalTarget() const { return mTarget; }
    // The folder the temporary files go to.
    const std::string& GetFolder() const { return mFolder; }
    // What every temporary name of a target's writer starts with; the name
    // is shortened so that the temporary name fits in a folder entry.
    static std::string TemporaryPrefix(const std::string& targetName);
    // Off, writers always name their temporary files, as on a file system
    // without unnamed files (for tests of that path).
    static void SetUnnamedFilesAllowed(bool allowed);

private:
    void RemoveStaleTemporaries() const;
    void OpenTemporary();
    // Gives the open file a temporary name in the folder.
    void NameTemporary();
    void TakeOverOwnerAndMode();

    Links mLinks;
    std::string mTarget;
    std::string mFolder;
    std::string mPrefix;
    // Empty while the file is unnamed.
    std::string mTemporary;
    PUNIXFileDescriptor mDescriptor;
};
