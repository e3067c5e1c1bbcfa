/*
 * Hands the caller's message ID unchanged to GException, adding no state.
 */
#include "foundation/errors/GSimpleException.h"

GSimpleException::GSimpleException(int messageID) : GException(messageID) {}
