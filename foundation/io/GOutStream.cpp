/*
 * Default behaviour for streams without positioning or buffering: these calls do nothing.
 */
#include "foundation/io/GOutStream.h"

GOutStream::~GOutStream() = default;

long long GOutStream::Skip(long long)
{
    return 0;
}

void GOutStream::Rewind() {}

void GOutStream::Flush() {}
