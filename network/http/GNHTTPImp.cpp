/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "network/http/GNHTTPImp.h"

GNHTTPImp::~GNHTTPImp() = default;
