#pragma once

#include <cstdint>

// Where a trace message comes from: the source file text, an optional detail
// (may be null) and the line.
struct GTraceLocation
{
    const char* mFile;
    const char* mDetail;
    int32_t mLine;
};
