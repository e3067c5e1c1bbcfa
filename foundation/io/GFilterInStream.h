#pragma once

#include "foundation/io/GInStream.h"

#include <memory>

// An input stream that turns what it reads from another stream, its source,
// into something else. The source is borrowed, or owned and deleted with the
// filter. Filters are not copied.
class GFilterInStream : public GInStream
{
public:
    GFilterInStream(const GFilterInStream&) = delete;
    GFilterInStream& operator=(const GFilterInStream&) = delete;
    ~GFilterInStream() override;

protected:
    explicit GFilterInStream(GInStream& source);
    explicit GFilterInStream(std::unique_ptr<GInStream> source);

    GInStream* const mSource;

private:
    std::unique_ptr<GInStream> mOwnedSource;
};
