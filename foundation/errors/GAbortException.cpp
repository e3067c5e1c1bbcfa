#include "foundation/errors/GAbortException.h"

namespace
{
constexpr int kCanceledID = 2459;
}

GAbortException::GAbortException() : GException(kCanceledID) {}
