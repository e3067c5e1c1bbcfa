#pragma once

#include <cstddef>

// Writes every byte to a descriptor: a short write (a full pipe, a signal)
// continues where it stopped. 0, or the error number of the write that
// failed.
int PUNIXWriteAll(int descriptor, const char* data, std::size_t length);
