/*
 * Gives each stream its own position over a GFile that clones share. Read locks the file, moves it
 * to this stream's position and reads, so another clone cannot move the offset in between. The
 * position itself is not locked, so a single stream belongs to one thread at a time.
 */
#include "foundation/files/GFileInStream.h"

#include <algorithm>

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFile.h"

GFileInStream::GFileInStream(const GPathName& path, Reading reading)
    : mFile(std::make_shared<GFile>(path, false))
{
    if (reading == kWholeFile)
    {
        // This has to be set before Open, which is where a FIFO would otherwise make the caller
        // wait.
        mFile->SetRegularFilesOnly(true);
        mLimit = kMaxWholeFileSize;
    }
    mFile->Open(GFile::kRead);
    if (mLimit >= 0)
        CheckBound(mFile->GetSize());
}

void GFileInStream::CheckBound(long long end) const
{
    // The bound is inclusive: a file of exactly 64 MiB passes.
    if (mLimit < 0 || end <= mLimit)
        return;
    GExceptionContextScope scope(mFile->GetPath());
    throw GSimpleException(GMessageID::kFileTooLarge);
}

GFileInStream::GFileInStream(std::shared_ptr<GFile> file) : mFile(std::move(file)) {}

GFileInStream::GFileInStream(const GFileInStream& other)
    : GInStream(other), mFile(other.mFile), mPosition(other.mPosition), mLimit(other.mLimit)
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
    // A bounded read asks for at most one byte past the bound.
    if (mLimit >= 0)
        count = static_cast<int>(std::min<long long>(count, std::max<long long>(1, mLimit + 1 - mPosition)));
    // At a position equal to the bound, count has become 1; if that byte exists, CheckBound throws
    // and mPosition stays unchanged.
    mFile->SetPosition(mPosition);
    const int read = mFile->Read(out, count);
    if (read > 0)
    {
        CheckBound(mPosition + read);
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
    // With size 100 and position 90, a skip of 50 moves 10; a negative count or a position past
    // the end moves 0.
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
