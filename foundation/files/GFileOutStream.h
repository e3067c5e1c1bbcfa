#pragma once

#include <memory>

#include "foundation/io/GOutStream.h"

class GFile;
class GPathName;

// Writes a file directly (nothing is buffered). Without truncation, writing
// starts at offset 0 and overwrites the existing bytes in place; Skip(GetSize())
// before the first write appends.
class GFileOutStream : public GOutStream
{
public:
    // Creates the file (and missing folders) when it does not exist.
    GFileOutStream(const GPathName& path, bool truncate);
    explicit GFileOutStream(std::unique_ptr<GFile> file);
    // Writes a borrowed, opened file.
    explicit GFileOutStream(GFile& file);
    ~GFileOutStream() override;

    int Write(const GBuffer& data) override;
    long long Skip(long long count) override;
    void Rewind() override;
    virtual long long GetSize();

protected:
    GFile& GetFile() { return *mFile; }

private:
    std::unique_ptr<GFile> mOwned;
    GFile* mFile;
};
