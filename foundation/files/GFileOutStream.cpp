#include "foundation/files/GFileOutStream.h"

#include "foundation/files/GFile.h"
#include "foundation/files/GFileSystem.h"

GFileOutStream::GFileOutStream(const GPathName& inPath, bool inTruncate)
    : mOwned(std::make_unique<GFile>(inPath, false)), mFile(mOwned.get())
{
    if (!GFileSystem::FileExists(inPath))
    {
        GPathName path(inPath);
        GFileSystem::CreateFile(path);
    }
    mFile->Open(GFile::kWrite | GFile::kCreate | (inTruncate ? GFile::kTruncate : 0));
}

GFileOutStream::GFileOutStream(std::unique_ptr<GFile> inFile) : mOwned(std::move(inFile)), mFile(mOwned.get())
{
    mFile->SetPosition(0);
}

GFileOutStream::GFileOutStream(GFile& inFile) : mFile(&inFile)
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
