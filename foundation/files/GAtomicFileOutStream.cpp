/*
 * Wraps PUNIXAtomicFile as an output stream and adds path checks and error context. The
 * constructor makes the folder and opens the temporary file, Write passes bytes on, and Commit
 * alone makes them the target's content. Each step runs inside a context scope, so a failure is
 * reported with the path concerned.
 */
#include "foundation/files/GAtomicFileOutStream.h"

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/platform/unix/PUNIXAtomicFile.h"
#include "foundation/platform/unix/PUNIXSystemException.h"

GAtomicFileOutStream::GAtomicFileOutStream(const GPathName& target, LinkHandling links) : mTarget(target)
{
    GFileSystem::CheckPath(mTarget);
    GExceptionContextScope scope(mTarget);
    const GPathName folder = mTarget.GetParent();
    // The folder must exist before the temporary file can be made in it.
    if (!GFileSystem::FolderExists(folder))
        GFileSystem::CreateFolder(folder);
    // The temporary file is made in the folder, so a folder that cannot be
    // written is named as the cause (the old file stays as it was).
    GExceptionContextScope folderScope(folder);
    mFile = std::make_unique<PUNIXAtomicFile>(mTarget.GetNativeBytes(),
                                              links == kReplaceLink ? PUNIXAtomicFile::Links::kReplace
                                                                    : PUNIXAtomicFile::Links::kFollow);
}

GAtomicFileOutStream::~GAtomicFileOutStream() = default;

int GAtomicFileOutStream::Write(const GBuffer& data)
{
    GExceptionContextScope scope(mTarget);
    mFile->Write(data.GetData(), static_cast<size_t>(data.GetLength()));
    return data.GetLength();
}

void GAtomicFileOutStream::Commit()
{
    GExceptionContextScope scope(mTarget);
    mFile->Commit();
}

void GAtomicFileOutStream::WriteFile(const GPathName& target, const GBuffer& data, LinkHandling links)
{
    // An exception from Write leaves before Commit and destroys the stream, so the target is not
    // replaced.
    GAtomicFileOutStream stream(target, links);
    stream.Write(data);
    stream.Commit();
}
