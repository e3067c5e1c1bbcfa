/*
 * Writes the place and text of a failed check to stderr, then aborts.
 */
#include "foundation/core/GChecks.h"

#include <cstdio>
#include <cstdlib>

void GCheckFailed(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}
