/*
 * Fixes the message ID; the base constructor captures the context.
 */
#include "foundation/errors/GAbortException.h"

#include "foundation/errors/GMessageID.h"

GAbortException::GAbortException() : GException(GMessageID::kCanceled) {}
