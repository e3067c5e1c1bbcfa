#pragma once

// Moved to the programs' shared test support.
#include "tests/programs/StoredGroups.h"
