#include "foundation/files/GFileInStream.h"

#include <algorithm>

#include "foundation/files/GFile.h"

GFileInStream::GFileInStream(const GPathName& inPath) : mFile(std::make_shared<GFile>(inPath, false))
{
    mFile->Open(1);
}

GFileInStream::GFileInStream(std::shared_ptr<GFile> inFile) : mFile(std::move(inFile)) {}

GFileInStream::GFileInStream(const GFileInStream& inOther)
    : GInStream(inOther), mFile(inOther.mFile), mPosition(inOther.mPosition)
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
    // The size is asked again: the file may have been cut since it was
    // opened, and a skip past the real end skips nothing there.
    long long size = 0;
    {
        std::lock_guard<std::mutex> lock(mFile->GetMutex());
        size = mFile->GetCurrentSize();
    }
    const long long skipped = std::max(0LL, std::min(count, size - mPosition));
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
