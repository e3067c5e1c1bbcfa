#pragma once

// Cheap checks of positions and counts on hot paths. They cost nothing in the
// optimised build and abort with the failing expression in debug and
// sanitizer builds, where an out-of-range index must not go unnoticed.

[[noreturn]] void GCheckFailed(const char* file, int line, const char* expression);

#if defined(QC_CHECKS)
#define G_CHECK(cond) ((cond) ? static_cast<void>(0) : GCheckFailed(__FILE__, __LINE__, #cond))
#else
#define G_CHECK(cond) static_cast<void>(0)
#endif
