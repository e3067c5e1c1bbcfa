#pragma once

// The start and stop of the foundation moved to foundation/startup; this
// path stays for the programs that include it.
#include "foundation/startup/GBasicFramework.h"
