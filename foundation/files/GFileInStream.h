#pragma once

#include <memory>

#include "foundation/io/GInStream.h"

class GFile;
class GPathName;

// Reads a file. Clones share one GFile, each with its own position; the file's
// mutex serialises their reads, so clones may be read on different threads.
class GFileInStream : public GInStream
{
public:
    // Files read as a whole (settings, string tables, caches) are bounded:
    // a larger file, or one that grows past this while read, is an error.
    static constexpr long long kMaxWholeFileSize = 64LL * 1024 * 1024;

    enum Reading
    {
        kAnyFile,
        // A regular file of at most kMaxWholeFileSize bytes; a FIFO or a
        // device is refused without waiting for it.
        kWholeFile
    };

    // Opens the file for reading; an open failure propagates.
    explicit GFileInStream(const GPathName& path, Reading reading = kAnyFile);
    explicit GFileInStream(std::shared_ptr<GFile> file);
    GFileInStream(const GFileInStream& other);
    GFileInStream& operator=(const GFileInStream&) = delete;
    ~GFileInStream() override;

    GInStream* Clone() const override;
    int Read(GBuffer& out, int count) override;
    long long Skip(long long count) override;
    void Rewind() override;
    virtual long long GetSize();

    long long GetPosition() const { return mPosition; }
    void SetPosition(long long position) { mPosition = position; }

private:
    // Throws when a whole-file read goes past its bound.
    void CheckBound(long long inEnd) const;

    std::shared_ptr<GFile> mFile;
    long long mPosition = 0;
    long long mLimit = -1;
};
