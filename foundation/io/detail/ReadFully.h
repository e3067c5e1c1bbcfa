#pragma once

#include "foundation/io/GInStream.h"

namespace GStreamDetail
{
// Reads up to count bytes into out. A short read is not the end of the
// data (a pipe or a file read may deliver less than asked), so it asks
// again until count bytes came or the source reports its end (a result
// below 1). Returns the bytes read; ended tells whether the source ended.
inline int ReadFully(GInStream& source, GBuffer& out, int count, GBuffer& scratch, bool& ended)
{
    ended = false;
    int got = source.Read(out, count);
    if (got < 1)
    {
        ended = true;
        if (out.GetLength() != 0)
            out.SetLength(0);
        return 0;
    }
    while (got < count)
    {
        const int more = source.Read(scratch, count - got);
        if (more < 1)
        {
            ended = true;
            break;
        }
        out.Append(scratch.GetData(), more);
        got += more;
    }
    return got;
}
} // namespace GStreamDetail
