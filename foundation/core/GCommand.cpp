/*
 * Defines the virtual destructor out of line, so derived commands share it.
 */
#include "foundation/core/GCommand.h"

GCommand::~GCommand() = default;
