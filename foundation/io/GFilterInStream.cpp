/*
 * Sets the source pointer that derived filters read through, borrowed or owned.
 */
#include "foundation/io/GFilterInStream.h"

GFilterInStream::GFilterInStream(GInStream& source) : mSource(&source) {}

// mSource is initialised first, so get() runs before the move empties source.
GFilterInStream::GFilterInStream(std::unique_ptr<GInStream> source)
    : mSource(source.get()), mOwnedSource(std::move(source))
{
}

GFilterInStream::~GFilterInStream() = default;
