#include "foundation/files/GFileInStream.h"

#include <algorithm>

#include "foundation/files/GFile.h"

GFileInStream::GFileInStream(const GPathName& path) : mFile(std::make_shared<GFile>(path, false))
{
    mFile->Open(GFile::kRead);
}

GFileInStream::GFileInStream(std::shared_ptr<GFile> file) : mFile(std::move(file)) {}

GFileInStream::GFileInStream(const GFileInStream& other)
    : GInStream(other), mFile(other.mFile), mPosition(other.mPosition)
{
}

GFileInStream::~GFileInStream() = default;

GInStream* GFileInStream::Clone() const
{
    return new GFileInStream(*this);
}

int GFileInStream::Read(GBuffer& out, int count)
{
    std::lock_guard<std::mutex> lock(mFile->GetMutex());
    mFile->SetPosition(mPosition);
    const int read = mFile->Read(out, count);
    if (read > 0)
    {
        mPosition += read;
        return read;
    }
    return -1;
}

long long GFileInStream::Skip(long long count)
{
    const long long skipped = std::min(count, GetSize() - mPosition);
    mPosition += skipped;
    return skipped;
}

void GFileInStream::Rewind()
{
    mPosition = 0;
}

long long GFileInStream::GetSize()
{
    std::lock_guard<std::mutex> lock(mFile->GetMutex());
    return mFile->GetSize();
}
