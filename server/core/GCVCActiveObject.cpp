/*
 * Holds the virtual destructor, so deletion through the base type is complete.
 */
#include "server/core/GCVCActiveObject.h"

GCVCActiveObject::~GCVCActiveObject() = default;
