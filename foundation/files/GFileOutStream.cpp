/*
 * Forwards stream writes to a GFile that is either owned or borrowed. In both cases mFile is the
 * pointer in use; mOwned only decides the lifetime, so a borrowed file must outlive the stream.
 * The position lives in the GFile, not here, so other users of a borrowed file move it too.
 */
#include "foundation/files/GFileOutStream.h"

#include "foundation/files/GFile.h"
#include "foundation/files/GFileSystem.h"

GFileOutStream::GFileOutStream(const GPathName& path, bool truncate)
    : mOwned(std::make_unique<GFile>(path, false)), mFile(mOwned.get())
{
    if (!GFileSystem::FileExists(path))
    {
        GPathName created(path);
        GFileSystem::CreateFile(created);
    }
    mFile->Open(GFile::kWrite | GFile::kCreate | (truncate ? GFile::kTruncate : 0));
}

GFileOutStream::GFileOutStream(std::unique_ptr<GFile> file) : mOwned(std::move(file)), mFile(mOwned.get())
{
    mFile->SetPosition(0);
}

GFileOutStream::GFileOutStream(GFile& file) : mFile(&file)
{
    mFile->SetPosition(0);
}

GFileOutStream::~GFileOutStream() = default;

int GFileOutStream::Write(const GBuffer& data)
{
    return mFile->Write(data);
}

long long GFileOutStream::Skip(long long count)
{
    // Only the noted position moves, so a negative count goes backwards and returns a negative
    // number.
    const long long before = mFile->GetPosition();
    mFile->SetPosition(before + count);
    return mFile->GetPosition() - before;
}

void GFileOutStream::Rewind()
{
    mFile->SetPosition(0);
}

long long GFileOutStream::GetSize()
{
    return mFile->GetSize();
}
