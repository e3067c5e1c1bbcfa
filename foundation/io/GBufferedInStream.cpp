/*
 * Supplies the default Peek: an empty view, which sends callers to Read.
 */
#include "foundation/io/GBufferedInStream.h"

GBufferedInStream::~GBufferedInStream() = default;

std::string_view GBufferedInStream::Peek()
{
    return {};
}
