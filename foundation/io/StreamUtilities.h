#pragma once

#include "foundation/io/GInStream.h"
#include "foundation/io/GOutStream.h"

// Whole-stream helpers. All of them read in pieces of 102400 bytes.

// The stream's length in bytes, found by skipping; the stream is rewound.
long long GetStreamLength(GInStream& stream);

// Rewinds the stream and appends all of it to out (bytes already in out stay
// in front); rewinds it again. Returns the number of bytes read.
int ReadWholeStream(GInStream& stream, GBuffer& out);

// Copies in to out until in ends; returns the sum of the Write results.
// Neither stream is rewound.
long long CopyStream(GInStream& in, GOutStream& out);

// True when both streams deliver the same bytes and end together.
bool CompareStreams(GInStream& a, GInStream& b);
