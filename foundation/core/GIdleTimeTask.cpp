/*
 * Gives the idle task interface its out-of-line virtual destructor.
 */
#include "foundation/core/GIdleTimeTask.h"

GIdleTimeTask::~GIdleTimeTask() = default;
