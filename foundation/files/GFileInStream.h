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
    // Opens the file for reading; an open failure propagates.
    explicit GFileInStream(const GPathName& path);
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
    std::shared_ptr<GFile> mFile;
    long long mPosition = 0;
};
