/*
 * Defines the virtual destructor through which queued messages can be deleted.
 */
#include "foundation/core/GDelayedMessageBase.h"

GDelayedMessageBase::~GDelayedMessageBase() = default;
